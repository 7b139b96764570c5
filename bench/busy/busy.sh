#!/usr/bin/env bash
# A run on a busy machine and under GNU parallel, as users meet them on shared
# nodes: wall time with the default thread count against one thread, first
# with one busy loop per hardware thread, then as `parallel -j 4` over four
# copies of the data.  Prints figures; the results are compared byte for byte.
#
#   bench/busy/busy.sh [BUILD_DIR] [simulator options]   (default: 600 trios x 100 markers)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift || true
design=("$@")
[ ${#design[@]} -gt 0 ] || design=(--families 600 --markers 100 --permutations 10000)
qtshare=$build/qtshare
work=$(mktemp -d)
busy=()
stop_busy() {
  for p in "${busy[@]}"; do kill "$p" 2>/dev/null || true; done
  busy=()
}
trap 'stop_busy; rm -rf "$work"' EXIT
cores=$(nproc)
"$build/tools/simulate/qtshare-simulate" --out "$work/data" "${design[@]}" --block 5 --missing 0.02 \
  --effect 0.3 --seed 11 >/dev/null

wall() {  # folder, qtshare arguments... -> seconds
  local dir=$1 t0 t1
  shift
  rm -rf "$dir" && cp -r "$work/data" "$dir"
  t0=$(date +%s.%N)
  (cd "$dir" && "$qtshare" "$@" </dev/null >stdout.txt 2>stderr.txt) || { echo "qtshare failed in $dir: $(head -c 300 "$dir/stderr.txt")" >&2; exit 1; }
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "design: ${design[*]}  hardware threads: $cores  load before: $(cut -d' ' -f1-3 /proc/loadavg)"
q1=$(wall "$work/quiet1" --threads 1)
qd=$(wall "$work/quietd")
printf 'quiet machine:  1 thread %.2f s  default threads %.2f s  ratio %s\n' "$q1" "$qd" "$(ratio "$qd" "$q1")"

for ((i = 0; i < cores; i++)); do
  (while :; do :; done) &
  busy+=($!)
done
sleep 1
b1=$(wall "$work/busy1" --threads 1)
bd=$(wall "$work/busyd")
stop_busy
printf 'busy machine (%d busy loops):  1 thread %.2f s  default threads %.2f s  ratio %s (target <= 1.5)\n' \
  "$cores" "$b1" "$bd" "$(ratio "$bd" "$b1")"

if command -v parallel >/dev/null; then
  for mode in 1 default; do
    t0=$(date +%s.%N)
    args=""
    [ "$mode" = 1 ] && args="--threads 1"
    seq 4 | parallel -j 4 "rm -rf $work/par$mode.{} && cp -r $work/data $work/par$mode.{} && cd $work/par$mode.{} && $qtshare $args </dev/null >stdout.txt 2>/dev/null"
    t1=$(date +%s.%N)
    printf 'parallel -j 4, %s thread(s) each: %.2f s\n' "$mode" "$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')"
  done
else
  echo "parallel -j 4: skipped (apt-get install parallel)"
fi

for d in quietd busy1 busyd; do
  diff -r "$work/quiet1" "$work/$d" >/dev/null || { echo "DIFFERENT results in $d"; exit 1; }
done
echo "results byte-identical in every run"
