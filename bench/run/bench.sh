#!/usr/bin/env bash
# Whole-run benchmarks on simulated data: per-stage wall and CPU time, peak
# memory, EM iterations and threads, with one thread and with all threads,
# and a byte comparison of the two runs' files and standard output.
#
#   bench/run/bench.sh [BUILD_DIR] [M|L|X|growth ...]   (default: M L X growth)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
shift || true
sets=("$@")
[ ${#sets[@]} -gt 0 ] || sets=(M L X growth)
sim=$build/tools/simulate/qtshare-simulate
bench=$build/bench/run/qtshare-stage-bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cores=$(nproc)

design() {  # name -> simulator options
  case $1 in
    M) echo "--families 300 --markers 60 --permutations 1000" ;;
    L) echo "--families 2000 --markers 200 --permutations 10000" ;;
    X) echo "--families 5000 --offspring-min 1 --offspring-max 3 --markers 300 --multiallelic 0.1 --max-alleles 4 --permutations 10000" ;;
    X1000) echo "--families 1000 --offspring-min 1 --offspring-max 3 --markers 300 --multiallelic 0.1 --max-alleles 4 --permutations 10000" ;;
    X2000) echo "--families 2000 --offspring-min 1 --offspring-max 3 --markers 300 --multiallelic 0.1 --max-alleles 4 --permutations 10000" ;;
  esac
}

run_set() {  # name
  local name=$1 dir=$work/$1
  # shellcheck disable=SC2046
  "$sim" --out "$dir" $(design "$name") --block 5 --missing 0.02 --effect 0.3 --seed 11 >/dev/null
  for t in 1 "$cores"; do
    rm -rf "$dir.t$t" && cp -r "$dir" "$dir.t$t"
    echo "== $name, $t thread(s)"
    OMP_NUM_THREADS=$t "$bench" "$dir.t$t" >"$dir.t$t/stdout.txt"
  done
  if diff -r "$dir.t1" "$dir.t$cores" >/dev/null; then
    echo "== $name: files and standard output byte-identical with 1 and $cores threads"
  else
    echo "== $name: DIFFERENT results with 1 and $cores threads"
    return 1
  fi
}

for s in "${sets[@]}"; do
  if [ "$s" = growth ]; then
    for n in X1000 X2000 X; do run_set "$n"; done 2>&1 | grep -E '^==|stage|whole'
  else
    run_set "$s" 2>&1
  fi
done
