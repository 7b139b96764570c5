#!/usr/bin/env bash
# Rare-haplotype merging on L (2000 trios x 200 markers x 10000 permutations):
# the whole run and the merging stage with INDM 1 at alpha 0.001 (merges) and
# 0.05 (every haplotype rare: the run stops with its message), against the
# run without merging, with one thread and with all threads.  Each figure is
# the median of REPS runs (default 3); the load average is printed with it.
# Files, standard output and exit status are compared between thread counts.
#
#   bench/merging/bench.sh [BUILD_DIR] [REPS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
reps=${2:-3}
bench=$build/bench/run/qtshare-stage-bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cores=$(nproc)

sets=(plain 0.001 0.05)
for s in "${sets[@]}"; do
  merge=()
  [ "$s" = plain ] || merge=(--merge --alpha "$s")
  "$build/tools/simulate/qtshare-simulate" --out "$work/$s" --preset L --permutations 10000 --block 5 \
    --missing 0.02 --effect 0.3 --seed 11 "${merge[@]}" >/dev/null
done

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
stage() {  # stage name, stage bench output -> wall seconds (0 when absent)
  awk -v s="$1" '$1 == "stage" && $2 == s { w = $4 } END { print w + 0 }' "$2"
}

# One run in a fresh copy: prints "whole merging"; the merging stage of a run
# that stops there is its whole time less the stages before it.
run_once() {  # set, threads, copy
  local dir=$work/$1.t$2.$3 t0 t1 status=0
  rm -rf "$dir" && cp -r "$work/$1" "$dir"
  t0=$(date +%s.%N)
  (cd "$dir" && OMP_NUM_THREADS=$2 "$bench" . >stdout.txt 2>bench.txt) || status=$?
  t1=$(date +%s.%N)
  echo "$status" >"$dir/status"
  mv "$dir/bench.txt" "$work/bench.$1.t$2.$3"
  local b=$work/bench.$1.t$2.$3
  awk -v a="$t0" -v b="$t1" -v i="$(stage input "$b")" -v e="$(stage estimation "$b")" \
    -v m="$(stage merging "$b")" -v st="$status" \
    'BEGIN { w = b - a; if (st != 0 && m == 0) m = w - i - e; printf "%.3f %.3f\n", w, m }'
}

echo "hardware threads: $cores  repetitions: $reps"
for t in 1 "$cores"; do
  declare -A whole=() merging=()
  for s in "${sets[@]}"; do
    load=$(cut -d' ' -f1 /proc/loadavg)
    : >"$work/times"
    for r in $(seq "$reps"); do run_once "$s" "$t" "$r" >>"$work/times"; done
    whole[$s]=$(cut -d' ' -f1 "$work/times" | median)
    merging[$s]=$(cut -d' ' -f2 "$work/times" | median)
    printf "threads %2d  %-6s whole run %8.3f s  merging stage %8.3f s  exit %s  (load %s)\n" "$t" "$s" \
      "${whole[$s]}" "${merging[$s]}" "$(cat "$work/$s.t$t.1/status")" "$load"
  done
  for s in 0.001 0.05; do
    echo "threads $t  alpha $s: whole run / plain run $(ratio "${whole[$s]}" "${whole[plain]}")," \
      "merging stage / plain run $(ratio "${merging[$s]}" "${whole[plain]}")"
  done
done
for s in "${sets[@]}"; do
  if diff -r "$work/$s.t1.1" "$work/$s.t$cores.1" >/dev/null; then
    echo "$s: files, standard output and exit status byte-identical with 1 and $cores threads"
  else
    echo "$s: DIFFERENT results with 1 and $cores threads"
    exit 1
  fi
done
