#!/usr/bin/env bash
# Times the genome-wide workflow on a simulated study and prints the figures.
#   bench/workflow/study.sh BUILD_DIR FAMILIES MARKERS CHROMOSOMES PERMUTATIONS CORES [snakemake options...]
# The study: FAMILIES nuclear families of 1-3 offspring at MARKERS markers
# (qtshare-simulate, seed 1), spread evenly over CHROMOSOMES chromosomes, an
# effect of 0.3 at the middle marker; windows of 20 core markers with 5 on
# each side.  Extra options go to snakemake (e.g. --profile workflow/profiles/slurm).
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: $0 BUILD_DIR FAMILIES MARKERS CHROMOSOMES PERMUTATIONS CORES [snakemake options...]}" && pwd)
families=$2 markers=$3 chromosomes=$4 permutations=$5 cores=$6
shift 6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tools/simulate/qtshare-simulate" --out "$work/sim" --families "$families" --offspring-min 1 --offspring-max 3 \
  --markers "$markers" --effect 0.3 --seed 1 >/dev/null
"$source_dir/bench/plink/to-plink.sh" "$work/sim" "$work/study1"
cp "$work/study1.ped" "$work/study.ped"
awk -v per=$(((markers + chromosomes - 1) / chromosomes)) '{ $1 = 1 + int((NR - 1) / per); print }' \
  "$work/study1.map" >"$work/study.map"
start=$(date +%s.%N)
load=$(cut -d' ' -f1-3 /proc/loadavg)
snakemake -s "$source_dir/workflow/Snakefile" --directory "$work" --cores "$cores" \
  --config out=genome qtshare="$build/qtshare" qtshare_import="$build/tools/import/qtshare-import" \
  qtshare_plot="$build/tools/plot/qtshare-plot" import_options="--file $work/study" window=20 flank=5 \
  permutations="$permutations" threads=1 "$@" >"$work/snake.log" 2>&1 || { tail -30 "$work/snake.log"; exit 1; }
end=$(date +%s.%N)
windows=$(($(wc -l <"$work/genome/import/manifest.tsv") - 1))
printf '%s families, %s markers on %s chromosomes, %s permutations: %s windows in %.1f s with --cores %s (load before %s, after %s)\n' \
  "$families" "$markers" "$chromosomes" "$permutations" "$windows" "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" "$cores" "$load" \
  "$(cut -d' ' -f1-3 /proc/loadavg)"
