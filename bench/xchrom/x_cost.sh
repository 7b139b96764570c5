#!/usr/bin/env bash
# What an X window costs against the autosomal windows of the same study:
# simulates a PLINK study of CHROMOSOMES chromosomes whose last is X
# (qtshare-simulate --chromosome-x, males written homozygous as PLINK writes
# them), imports it in windows, runs every window on one thread (X windows
# with --x-chromosome, as the workflow does) and prints each window's
# chromosome, markers, overall p-value, wall time and peak memory, then the
# mean time of the autosomal and of the X windows.
#
# Usage: bench/xchrom/x_cost.sh [BUILD_DIR] [FAMILIES] [MARKERS] [CHROMOSOMES] [PERMUTATIONS] [EFFECT]
#        defaults: build 500 320 4 1000 0 (80 markers a chromosome, 2 offspring
#        a family, windows of 20 core and 5 flanking markers)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
families=${2:-500} markers=${3:-320} chromosomes=${4:-4} permutations=${5:-1000} effect=${6:-0}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/tools/simulate/qtshare-simulate" --plink study --chromosomes "$chromosomes" --chromosome-x \
  --families "$families" --offspring 2 --markers "$markers" --permutations "$permutations" --effect "$effect" \
  --seed 31 >/dev/null
"$build/tools/import/qtshare-import" --bfile study --out imp --window 20 --flank 5 --permu "$permutations" 2>import.err
grep -E 'X chromosome|Mendelian errors \(' import.err | sed 's/^qtshare-import: //'
printf 'window\tchrom\tmarkers\toverall_p\tseconds\tpeak_kb\n'
tail -n +2 imp/manifest.tsv | while IFS=$'\t' read -r _ folder chrom first last _; do
  opt=()
  [ -f "imp/$folder/x_sexes.txt" ] && opt=(--x-chromosome x_sexes.txt)
  (cd "imp/$folder" && /usr/bin/time -f '%e %M' -o time.txt "$build/qtshare" --threads 1 "${opt[@]}" </dev/null >stdout.txt 2>stderr.txt)
  read -r seconds kb <"imp/$folder/time.txt"
  printf '%s\t%s\t%d\t%s\t%s\t%s\n' "$folder" "$chrom" $((last - first + 1)) \
    "$(awk '/^Overall/ {print $2}' "imp/$folder/stdout.txt")" "$seconds" "$kb"
done | tee windows.tsv
awk -F'\t' '{ k = ($2 == "X" || $2 == "23" || $2 == "chrX") ? "X" : "autosomal"; t[k] += $5; n[k]++ }
  END { for (k in t) printf "mean %s window: %.3f s over %d windows\n", k, t[k] / n[k], n[k] }' windows.tsv | sort
