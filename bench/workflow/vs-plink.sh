#!/usr/bin/env bash
# A whole study through the genome-wide workflow against PLINK 1.9's
# within-family test (--qfam) on the same .bed, in one run of this script:
#
#   fixed:       snakemake --cores C, windows of WINDOW + FLANK, PERMUTATIONS each,
#                the shipped test (qtshare_options "--allele-test")
#   recommended: the same with every window run --allele-test --adaptive H, where H is
#                the smallest the rule of docs/genome-wide.md allows (H >= PERMUTATIONS x 0.05 /
#                windows) times 2, and at least 10
#   peer:        plink1.9 --bfile STUDY --qfam mperm=PERMUTATIONS --threads C
#
# The study: qtshare-simulate --plink, FAMILIES trios at MARKERS markers on
# CHROMOSOMES chromosomes, an effect of 0.3 at the middle marker (seed 1).
# Wall times include reading the .bed, for both programs; the simulation is
# not timed.  Prints the load average before and after each run, the
# workflow's steps (the import, the windows' jobs from the first start to
# the last end, collect, the pictures and the report) from its log, and the
# windows below the Bonferroni line 0.05 / windows in the fixed and the
# recommended run, which must be the same.
#
#   bench/workflow/vs-plink.sh BUILD_DIR
#
# Settings from the environment (defaults in brackets): FAMILIES [2000]
# MARKERS [50000] CHROMOSOMES [10] PERMUTATIONS [10000] CORES [all CPUs]
# WINDOW [20] FLANK [5] JOBS [the workflow's window_jobs] WORK [a new temporary folder]
# KEEP [0: remove WORK].
# Needs plink1.9 (Debian package plink1.9) and snakemake (Debian package snakemake).
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
families=${FAMILIES:-2000} markers=${MARKERS:-50000} chromosomes=${CHROMOSOMES:-10}
permutations=${PERMUTATIONS:-10000} cores=${CORES:-$(nproc)} window=${WINDOW:-20} flank=${FLANK:-5}
jobs=()
[ -z "${JOBS:-}" ] || jobs=("window_jobs=$JOBS")
for tool in plink1.9 snakemake; do
  command -v "$tool" >/dev/null || { echo "vs-plink: $tool not found (Debian package $tool)" >&2; exit 1; }
done
work=${WORK:-$(mktemp -d)}
mkdir -p "$work"
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT
load() { cut -d' ' -f1-3 /proc/loadavg; }
now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }

echo "+ qtshare-simulate --plink $work/study --families $families --offspring 1 --markers $markers --chromosomes $chromosomes --effect 0.3 --seed 1"
"$build/tools/simulate/qtshare-simulate" --plink "$work/study" --families "$families" --offspring 1 \
  --markers "$markers" --chromosomes "$chromosomes" --effect 0.3 --seed 1 >/dev/null

# failed DIR: what a failed workflow in DIR said: snakemake's error blocks
# (the last lines of its log, which its finished jobs fill, seldom hold
# them) and the logs of the steps it names, before WORK is removed.
failed() {
  local dir=$1 log errors
  echo "vs-plink: the workflow in $dir failed; its errors:" >&2
  errors=$(grep -A 12 -E '^(Error in rule|RuleException|WorkflowError|MissingOutputException)' "$dir.log") ||
    errors=$(tail -30 "$dir.log")
  printf '%s\n' "$errors" >&2
  for log in $(printf '%s\n' "$errors" | sed -n 's/^    log: \([^ ]*\).*/\1/p' | sort -u); do
    case $log in /*) ;; *) log=$dir/$log ;; esac
    [ -s "$log" ] && { echo "== $log" >&2; tail -20 "$log" >&2; }
  done
  return 0
}

# workflow NAME [KEY=VALUE...]: the workflow in $work/NAME; leaves its wall time in $took
workflow() {
  local name=$1 start
  shift
  echo "+ snakemake -s workflow/Snakefile --cores $cores --config import_options=\"--bfile $work/study\" window=$window flank=$flank permutations=$permutations threads=1 ${jobs[*]} $*  (load before $(load))"
  start=$(now)
  snakemake -s "$source_dir/workflow/Snakefile" --directory "$work/$name" --cores "$cores" \
    --config out=genome qtshare="$build/qtshare" qtshare_import="$build/tools/import/qtshare-import" \
    qtshare_plot="$build/tools/plot/qtshare-plot" import_options="--bfile $work/study" window="$window" \
    flank="$flank" permutations="$permutations" threads=1 "${jobs[@]}" "$@" >"$work/$name.log" 2>&1 ||
    { failed "$work/$name"; exit 1; }
  took=$(seconds "$start" "$(now)")
  echo "  $took s (load after $(load))"
  steps "$work/$name.log"
}
# steps LOG: seconds from the workflow's start to each step's start and end,
# from snakemake's time stamps ("[Fri Dec 25 17:40:28 2026]" before each
# rule and each "Finished job").
steps() {
  awk '
    /^\[[A-Z][a-z][a-z] [A-Z][a-z][a-z] [ 0-9][0-9] [0-9:]+ [0-9]+\]$/ {
      split($4, t, ":"); now = t[1] * 3600 + t[2] * 60 + t[3]; if (start == "") start = now; next }
    /^(local)?(rule|checkpoint) / { rule = $2; sub(":", "", rule); next }
    /^    jobid: / { of[$2] = rule; if (!(rule in first)) first[rule] = now - start; next }
    /^Finished job / { id = $3; sub("\\.", "", id); last[of[id]] = now - start }
    END {
      n = split("import_windows windows collect plots report", order, " ")
      for (i = 1; i <= n; i++) if (order[i] in first)
        printf "  %s %d-%d s", order[i], first[order[i]], last[order[i]]
      printf "\n"
    }' "$1"
}
# The windows whose overall p-value lies below 0.05 / windows.
significant() {
  awk -F'\t' '/^#/ { next } $1 == "WINDOW" { next } { n++; p[n] = $7; w[n] = $1 }
    END { for (i = 1; i <= n; i++) if (p[i] < 0.05 / n) printf "%s ", w[i] }' "$work/$1/genome/genome.windows.tsv"
}

echo "+ plink1.9 --bfile $work/study --allow-no-sex --qfam mperm=$permutations --seed 11 --threads $cores  (load before $(load))"
start=$(now)
plink1.9 --bfile "$work/study" --allow-no-sex --qfam mperm="$permutations" --seed 11 --threads "$cores" \
  --memory 4096 --out "$work/plink" >"$work/plink.out" 2>&1 || { tail -20 "$work/plink.out"; exit 1; }
plink=$(seconds "$start" "$(now)")
echo "  $plink s (load after $(load))"

workflow fixed qtshare_options="--allele-test"
fixed=$took
windows=$(($(wc -l <"$work/fixed/genome/import/manifest.tsv") - 1))
h=$(awk -v p="$permutations" -v w="$windows" 'BEGIN { h = 2 * p * 0.05 / w; h = (h == int(h)) ? h : int(h) + 1; print (h < 10 ? 10 : h) }')
workflow recommended qtshare_options="--allele-test --adaptive $h"
recommended=$took

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "== $families trios, $markers markers on $chromosomes chromosomes, $windows windows of $window + $flank, $permutations permutations, --cores $cores"
echo "fixed permutations:  workflow $fixed s, plink1.9 --qfam $plink s, ratio $(ratio "$fixed" "$plink") (target <= 1.0)"
echo "recommended (--allele-test --adaptive $h): workflow $recommended s, ratio $(ratio "$recommended" "$plink") (target <= 0.3)"
echo "permutations done: fixed $(awk -F'\t' '$1 ~ /^[0-9]+$/ { s += $10 } END { print s }' "$work/fixed/genome/genome.windows.tsv"), recommended $(awk -F'\t' '$1 ~ /^[0-9]+$/ { s += $10 } END { print s }' "$work/recommended/genome/genome.windows.tsv")"
echo "windows below 0.05 / $windows: fixed [$(significant fixed)], recommended [$(significant recommended)]"
echo "import: $(grep -h 'wrote' "$work/fixed/genome/logs/import.log" | head -1)"
