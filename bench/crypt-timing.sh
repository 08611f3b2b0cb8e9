#!/usr/bin/env bash
# Times the full 300-hour crypt headless on 1 thread and on every core with
# one build (median of RUNS runs each, default 3), checks that both wrote the
# same result files, and prints the ratios, also against the baseline of
# bench/README.md (or a baseline program given as BASELINE=path/to/tissue-run,
# timed in the same run).
# usage: bench/crypt-timing.sh [BUILD_DIR]   (default build/)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
program="$build/bin/tissue-run"
runs="${RUNS:-3}"
recorded=17.33   # seconds: the baseline's median in bench/README.md
[ -x "$program" ] || { echo "crypt-timing: no $program (build first)" >&2; exit 1; }
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# median wall-clock seconds of $runs runs of: tissue-run crypt "$@"
median() {
  local label="$1" binary="$2"
  shift 2
  local times=()
  for r in $(seq "$runs"); do
    rm -rf "$scratch/$label"
    /usr/bin/time -f "%e" -o "$scratch/time" "$binary" crypt --out "$scratch/$label" --quiet "$@" > /dev/null
    times+=("$(cat "$scratch/time")")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

one=$(median one "$program" --threads 1)
all=$(median all "$program")
for f in "$scratch/one"/*.dat; do
  cmp -s "$f" "$scratch/all/$(basename "$f")" || { echo "crypt-timing: $(basename "$f") differs between 1 thread and every core" >&2; exit 1; }
done
echo "1 thread:     $one s"
echo "every core:   $all s ($(nproc) cores)"
awk -v a="$one" -v b="$all" 'BEGIN {printf "every core vs 1 thread:   %.2fx\n", a / b}'
if [ -n "${BASELINE:-}" ]; then
  base=$(median base "$BASELINE")
  echo "baseline:     $base s ($BASELINE, timed now)"
else
  base=$recorded
  echo "baseline:     $base s (recorded in bench/README.md)"
fi
awk -v a="$one" -v b="$base" 'BEGIN {printf "1 thread vs baseline:     %.2fx\n", b / a}'
awk -v a="$all" -v b="$base" 'BEGIN {printf "every core vs baseline:   %.2fx\n", b / a}'
