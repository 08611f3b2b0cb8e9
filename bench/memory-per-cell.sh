#!/usr/bin/env bash
# Bytes per cell of a tissue of N cells (default 10^6), population, grid and
# the contact pass's working copy together: the peak resident size of
# bench_memory N minus that of bench_memory 0, over N.
# usage: bench/memory-per-cell.sh [BUILD_DIR] [N]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
cells="${2:-1000000}"
program="$build/bench/bench_memory"
[ -x "$program" ] || { echo "memory-per-cell: no $program (build first)" >&2; exit 1; }
peak() { /usr/bin/time -v "$program" "$1" 2>&1 >/dev/null | awk -F: '/Maximum resident/ {print $2 + 0}'; }
empty=$(peak 0)
full=$(peak "$cells")
echo "peak resident: $full kB with $cells cells, $empty kB empty"
awk -v f="$full" -v e="$empty" -v n="$cells" 'BEGIN {printf "%.1f bytes per cell\n", (f - e) * 1024 / n}'
