#!/usr/bin/env bash
# qtshare against PLINK 1.9's family-based quantitative association (QFAM) on
# the same simulated trios, on this machine, in one run of this script:
#
#   one thread:  qtshare            vs  plink1.9 --qfam-total mperm=N --threads 1
#   all cores:   qtshare            vs  plink1.9 --qfam-total mperm=N --threads C
#   all cores:   qtshare            vs  plink1.9 --qfam mperm=N --threads C
#
# Wall times are of whole runs (reading the text input included, for both).
# Builds nothing: give the build folder that holds qtshare and
# tools/simulate/qtshare-simulate.
#
#   bench/vs-plink.sh [BUILD_DIR]        (default ./build)
#
# Needs plink1.9 on PATH (Debian: apt-get install plink1.9); installs nothing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-./build}
build=$(cd "$build" 2>/dev/null && pwd) || { echo "vs-plink: no build folder '${1:-./build}'" >&2; exit 2; }
qtshare=$build/qtshare
sim=$build/tools/simulate/qtshare-simulate
permutations=10000
cores=$(nproc)

for program in "$qtshare" "$sim"; do
  [ -x "$program" ] || { echo "vs-plink: $program is missing; build first (cmake --build $build)" >&2; exit 2; }
done
if ! command -v plink1.9 >/dev/null; then
  echo "vs-plink: plink1.9 is not on PATH. On Debian or Ubuntu: apt-get install plink1.9" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A command as it can be pasted into a shell.
quoted() {
  local words=() w
  for w in "$@"; do words+=("$(printf '%q' "$w")"); done
  echo "${words[*]}"
}
show() { echo "+ $(quoted "$@")"; }

# Runs a command with no standard input and its output to $log, and leaves its
# wall time in seconds in $seconds.
timed() {
  local start end
  echo "+ $(quoted "$@") </dev/null >$(quoted "$log") 2>&1"
  start=$(date +%s%N)
  if ! "$@" </dev/null >"$log" 2>&1; then
    echo "vs-plink: the command above failed; its output:" >&2
    cat "$log" >&2
    exit 1
  fi
  end=$(date +%s%N)
  seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", (b - a) / 1e9 }')
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

# The L design: 2000 trios, 200 biallelic markers, 2% of alleles missing, a
# modest additive effect at marker 100.
echo "== data"
design=(--out "$work/L" --families 2000 --offspring 1 --markers 200 --block 5
        --permutations "$permutations" --missing 0.02 --effect 0.3 --effect-marker 100 --seed 11)
show "$sim" "${design[@]}"
"$sim" "${design[@]}" >/dev/null
show "$here/plink/to-plink.sh" "$work/L" "$work/L"
"$here/plink/to-plink.sh" "$work/L" "$work/L"
plink1.9 --version

# qtshare in a fresh copy of the analysis folder, with THREADS threads.
run_qtshare() {
  local threads=$1 dir=$work/qtshare-t$1
  cp -r "$work/L" "$dir"
  log=$work/qtshare-t$threads.out
  show cd "$dir"
  pushd "$dir" >/dev/null
  timed env OMP_NUM_THREADS="$threads" "$qtshare"
  popd >/dev/null
  qt_seconds=$seconds
}

# PLINK's QFAM with MODE (qfam-total or qfam) on THREADS threads. The seed
# makes its permutations repeatable; --memory keeps it from reserving half of
# the machine's memory (the data need a few MB).
run_plink() {
  local mode=$1 threads=$2 out=$work/plink-$1-t$2
  log=$out.out
  timed plink1.9 --file "$work/L" --allow-no-sex --"$mode" mperm="$permutations" --seed 11 \
    --threads "$threads" --memory 2048 --out "$out"
  plink_seconds=$seconds
  sed -n '/founders and/p;/genotyping rate/p;/Phenotype data/p;/Permuting/,/regression/p' "$out.log" |
    sed 's/^/  plink: /'
}

echo "== one thread"
run_qtshare 1
one_qt=$qt_seconds
run_plink qfam-total 1
one_total=$plink_seconds

echo "== all $cores cores"
run_qtshare "$cores"
all_qt=$qt_seconds
run_plink qfam-total "$cores"
all_total=$plink_seconds
run_plink qfam "$cores"
all_within=$plink_seconds

if cmp -s "$work/qtshare-t1.out" "$work/qtshare-t$cores.out" &&
   diff -r "$work/qtshare-t1" "$work/qtshare-t$cores" >/dev/null; then
  same="byte-identical"
else
  same="DIFFERENT"
fi

echo "== results ($permutations permutations, 2000 trios, 200 markers; $cores cores)"
echo "one thread: qtshare $one_qt s, plink --qfam-total $one_total s, ratio $(ratio "$one_qt" "$one_total") (target <= 0.04)"
echo "all $cores cores: qtshare $all_qt s, plink --qfam-total $all_total s, ratio $(ratio "$all_qt" "$all_total")"
echo "all $cores cores: qtshare $all_qt s, plink --qfam $all_within s, ratio $(ratio "$all_qt" "$all_within") (target <= 0.5)"
echo "qtshare's output with 1 and $cores threads: $same"

# What each program found at the effect marker, to show both analysed the data.
qt_p=$(awk '$1 == "100th" { print $3; exit }' "$work/qtshare-t1.out")
echo "effect marker 100: qtshare p ${qt_p:-none}, overall $(awk '$1 == "Overall" { print $2; exit }' "$work/qtshare-t1.out");" \
  "plink --qfam-total EMP1 $(awk '$2 == "m100" { print $3 }' "$work/plink-qfam-total-t1.qfam.total.perm")," \
  "plink --qfam EMP1 $(awk '$2 == "m100" { print $3 }' "$work/plink-qfam-t$cores.qfam.within.perm")"
if [ -z "$qt_p" ]; then
  echo "vs-plink: qtshare printed no p-values: it did not run a complete analysis, so its times are not comparable" >&2
fi
