#!/usr/bin/env bash
# Side-by-side speed of an older build and this one, each figure a ratio
# measured in one run (the machine is shared: compare only within a run).
#
#   bench/speed-comparison.sh OLD_BUILD [NEW_BUILD]      (NEW_BUILD: build/)
#
# 1. The contact pass on 1 thread, packed cube of 10^4, 10^5, 10^6 cells:
#    old and new alternately, REPS times (default 3), medians of cell-steps
#    per second, new / old.
# 2. The whole mechanics step of the new build on the cube (10^5, 10^6)
#    and the sphere (3*10^4, 3*10^5): every core / 1 thread.
# 3. With SCENARIOS=1: the full cylinder and monolayer runs (1500 hours) of
#    both builds on 1 thread at the same time; their result files must be
#    the same; old wall time / new.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
old="${1:?usage: speed-comparison.sh OLD_BUILD [NEW_BUILD]}"
new="${2:-$here/../build}"
reps="${REPS:-3}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# A build's benchmark program: in bench/ since the programs alone are in
# bin/, in bin/ in older builds.
benchProgram() { if [ -x "$1/bench/bench_mechanics" ]; then echo "$1/bench/bench_mechanics"; else echo "$1/bin/bench_mechanics"; fi; }

# Median items_per_second of benchmark $2 of program $1 over $reps runs.
rate() {
  local program="$1" filter="$2"
  shift 2
  for r in $(seq "$reps"); do
    "$program" "$@" --benchmark_filter="^$filter\$" --benchmark_min_time=1 --benchmark_format=csv 2>/dev/null |
      awk -F, 'NR > 1 && $0 !~ /^name/ {print $7}'
  done | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

# The old bench_mechanics names its cube benchmarks without the shape.
oldName() {
  if "$(benchProgram "$old")" --benchmark_list_tests 2>/dev/null | grep -q '/cube/'; then
    echo "$1"
  else
    echo "$1" | sed 's#/cube##'
  fi
}

echo "contact pass, 1 thread (cell-steps per second, median of $reps)"
for cells in 10000 100000 1000000; do
  name="contactPass/cube/cells:$cells/threads:1/real_time"
  a=$(rate "$(benchProgram "$old")" "$(oldName "$name")")
  b=$(rate "$(benchProgram "$new")" "$name" --cube=$cells --sphere=)
  awk -v n="$cells" -v a="$a" -v b="$b" 'BEGIN {printf "  %8d cells: old %.3gM/s  new %.3gM/s  new/old %.2fx\n", n, a/1e6, b/1e6, b/a}'
done

echo "mechanics step, new build (cell-steps per second, median of $reps)"
for shape in cube:100000 cube:1000000 sphere:30000 sphere:300000; do
  kind="${shape%%:*}" cells="${shape##*:}"
  sizes="--cube= --sphere="
  sizes="${sizes/--$kind=/--$kind=$cells}"
  one=$(rate "$(benchProgram "$new")" "mechanicsStep/$kind/cells:$cells/threads:1/real_time" $sizes --threads=1)
  all=$(rate "$(benchProgram "$new")" "mechanicsStep/$kind/cells:$cells/threads:0/real_time" $sizes --threads=0)
  awk -v k="$kind" -v n="$cells" -v a="$one" -v b="$all" -v c="$(nproc)" \
    'BEGIN {printf "  %-6s %8d cells: 1 thread %.3gM/s  %d cores %.3gM/s  ratio %.2fx\n", k, n, a/1e6, c, b/1e6, b/a}'
done

if [ "${SCENARIOS:-0}" = 1 ]; then
  echo "full 2-D runs, 1 thread, old and new at the same time (wall seconds)"
  for scenario in cylinder monolayer; do
    for build in old new; do
      dir="$old"
      [ "$build" = new ] && dir="$new"
      ( cd "$scratch" && /usr/bin/time -f "%e" -o "$scenario-$build.time" "$dir/bin/tissue-run" "$scenario" --threads 1 \
          --out "$scenario-$build" > "$scenario-$build.out" 2> /dev/null ) &
    done
  done
  wait
  for scenario in cylinder monolayer; do
    cmp -s "$scratch/$scenario-old.out" "$scratch/$scenario-new.out" || { echo "$scenario: standard output differs" >&2; exit 1; }
    for f in "$scratch/$scenario-old"/*.dat; do
      cmp -s "$f" "$scratch/$scenario-new/$(basename "$f")" || { echo "$scenario: $(basename "$f") differs" >&2; exit 1; }
    done
    awk -v s="$scenario" -v a="$(cat "$scratch/$scenario-old.time")" -v b="$(cat "$scratch/$scenario-new.time")" \
      'BEGIN {printf "  %-9s old %.1f s  new %.1f s  old/new %.2fx (same files)\n", s, a, b, a/b}'
  done
fi
