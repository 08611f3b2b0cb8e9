#!/usr/bin/env bash
# The figures of the sweep's scale model (bench/README.md): the median of
# RUNS (default 3) default crypt runs on one thread, the size and file count
# of one sweep run's folder, and the sweep's own cost per run (folder,
# references, process, table) with a runner that does nothing, for sweeps
# of each of SIZES combinations (default "1000 4000") at JOBS (default 8)
# runs at once. Run it pinned like the other timings:
#   taskset -c 4-14 bench/sweep-scale.sh [BUILD_DIR]   (default build/)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
runs="${RUNS:-3}" jobs="${JOBS:-8}" sizes="${SIZES:-1000 4000}"
[ -x "$build/bin/tissue-sweep" ] || { echo "sweep-scale: no $build/bin/tissue-sweep (build first)" >&2; exit 1; }
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

times=()
for r in $(seq "$runs"); do
  rm -rf crypt
  /usr/bin/time -f "%e" -o time "$build/bin/tissue-run" crypt --quiet --threads 1 --out crypt > /dev/null
  times+=("$(cat time)")
done
echo "default crypt run, 1 thread: median $(printf '%s\n' "${times[@]}" | sort -g |
  awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}') s of ${times[*]}"

# A real sweep of two runs against the default run's snapshots.
"$build/bin/tissue-sweep" --reference crypt --tpwnt 0.7:0.8:2 --out real --jobs 2 > /dev/null 2>&1
run=real/run_0.7_1_0.2
echo "one sweep run's folder: $(find "$run" -type f | wc -l) files, $(du -sb "$run" | cut -f1) bytes" \
  "(largest: $(ls -S "$run" | head -1), $(stat -c %s "$run/$(ls -S "$run" | head -1)") bytes)"

printf '#!/bin/sh\necho 1.5\n' > nothing
chmod +x nothing
for n in $sizes; do
  rm -rf idle
  start=$(date +%s.%N)
  "$build/bin/tissue-sweep" --reference crypt --runner ./nothing --tpwnt 0:1:10 --tdwnt "0:1:$((n / 10))" \
    --out idle --jobs "$jobs" > /dev/null 2>&1
  end=$(date +%s.%N)
  awk -v n="$n" -v a="$start" -v b="$end" -v j="$jobs" \
    'BEGIN {printf "sweep of %d runs that do nothing, %d at once: %.1f s, %.1f ms per run\n", n, j, b - a, 1000 * (b - a) / n}'
done
