#!/usr/bin/env bash
# Scaling figures of whole qtshare runs on simulated data: time against the
# number of families and of markers on one thread, a large sample's time and
# peak memory, and the results at one and at all threads compared byte for
# byte.  Every timing is repeated; the load average is printed with each
# figure, since a shared machine slows single runs.
#
#   bench/scale/scale.sh [BUILD_DIR] [families|markers|large|huge ...]   (default: families markers large)
#
#   families  1000 and 5000 trios x 200 markers, 10000 permutations (target: ratio <= 6.5)
#   markers   20 trios x 2500 and 10000 markers, 1000 permutations (target: ratio <= 5); 4 trios x 20000
#   large     10000 families of 1-3 offspring x 300 markers, 10 % multi-allelic, 10000 permutations
#             (target: under 30 s on one thread; peak memory, target under 400 MB)
#   huge      50000 such families, all threads (target: under 4 GB)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift || true
sets=("$@")
[ ${#sets[@]} -gt 0 ] || sets=(families markers large)
qtshare=$build/qtshare
sim=$build/tools/simulate/qtshare-simulate
repeats=${REPEATS:-2}
cores=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

load() { cut -d' ' -f1-3 /proc/loadavg; }

make_data() {  # name, simulator options...
  local name=$1
  shift
  "$sim" --out "$work/$name" "$@" --block 5 --missing 0.02 --effect 0.3 --seed 11 >/dev/null
}

# Runs qtshare on a fresh copy of data set NAME with THREADS threads, REPEATS
# times; leaves the best wall time in $best, the largest peak memory (MB) in
# $peak and the last run's folder in $dir.
timed_runs() {  # name threads
  local name=$1 threads=$2 r t m
  best="" peak=0
  for ((r = 1; r <= repeats; r++)); do
    dir=$work/$name.t$threads
    rm -rf "$dir" && cp -r "$work/$name" "$dir"
    (cd "$dir" && /usr/bin/time -f '%e %M' -o "$work/time.txt" "$qtshare" --threads "$threads" </dev/null \
      >stdout.txt 2>stderr.txt) || { echo "qtshare failed in $dir: $(head -c 300 "$dir/stderr.txt")" >&2; exit 1; }
    read -r t m <"$work/time.txt"
    m=$(awk -v k="$m" 'BEGIN { printf "%.0f", k / 1024 }')
    printf '  %-10s %2s thread(s)  run %d: %7.2f s  peak %6s MB  load %s\n' "$name" "$threads" "$r" "$t" "$m" "$(load)"
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
    [ "$m" -gt "$peak" ] && peak=$m
  done
  rm -f "$dir/stderr.txt"
}

# The results at one and at all threads, files and standard output.
same_at_all_threads() {  # name
  local name=$1 one
  timed_runs "$name" 1 >/dev/null
  one=$work/$name.one
  rm -rf "$one" && mv "$dir" "$one"
  timed_runs "$name" "$cores"
  if diff -r "$one" "$dir" >/dev/null; then
    echo "  $name: files and standard output byte-identical with 1 and $cores threads"
  else
    echo "  $name: DIFFERENT results with 1 and $cores threads"
    return 1
  fi
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

for s in "${sets[@]}"; do
  case $s in
    families)
      echo "== families: trios x 200 markers, 10000 permutations, one thread"
      make_data F1000 --families 1000 --markers 200 --permutations 10000
      make_data F5000 --families 5000 --markers 200 --permutations 10000
      timed_runs F1000 1; a=$best
      timed_runs F5000 1; b=$best
      echo "families 5000 vs 1000 (200 markers, one thread): $b s / $a s = $(ratio "$b" "$a") (target <= 6.5)"
      same_at_all_threads F5000
      ;;
    markers)
      echo "== markers: 20 trios, 1000 permutations, one thread"
      make_data K2500 --families 20 --markers 2500 --permutations 1000
      make_data K10000 --families 20 --markers 10000 --permutations 1000
      make_data K20000 --families 4 --markers 20000 --permutations 1000
      timed_runs K2500 1; a=$best
      timed_runs K10000 1; b=$best
      echo "markers 10000 vs 2500 (20 trios, one thread): $b s / $a s = $(ratio "$b" "$a") (target <= 5)"
      timed_runs K20000 1
      echo "4 trios x 20000 markers, one thread: $best s, peak $peak MB"
      same_at_all_threads K10000
      ;;
    large | huge)
      # X's families (1-3 offspring, 10 % of markers with 3-4 alleles) x 300 markers
      if [ "$s" = large ]; then n=10000 threads=1; else n=50000 threads=$cores; fi
      echo "== $s: $n families of 1-3 offspring x 300 markers, 10000 permutations, $threads thread(s)"
      make_data "F$n" --families "$n" --offspring-min 1 --offspring-max 3 --markers 300 --multiallelic 0.1 \
        --max-alleles 4 --permutations 10000
      if [ "$s" = large ]; then
        timed_runs F10000 1
        echo "10000 families x 300 markers, one thread: $best s (target < 30), peak $peak MB (target < 400)"
        same_at_all_threads F10000
      else
        repeats=1 timed_runs F50000 "$cores"
        echo "50000 families x 300 markers, $cores threads: $best s, peak $peak MB (target < 4096)"
      fi
      ;;
    *) echo "scale.sh: unknown set '$s' (families, markers, large, huge)" >&2; exit 2 ;;
  esac
done
