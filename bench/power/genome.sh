#!/usr/bin/env bash
# A simulated genome-wide study through the workflow with its shipped
# settings (workflow/config.yaml: window, flank, permutations,
# qtshare_options), against PLINK 1.9's family test on the same files.
#
# For every seed: FAMILIES families of OFFSPRING offspring, CHROMOSOMES
# chromosomes of MARKERS / CHROMOSOMES markers each, written as PLINK
# .bed/.bim/.fam by qtshare-simulate; an additive effect EFFECT on allele
# EFFECT_ALLELE of marker EFFECT_MARKER (0: the middle marker of the middle
# chromosome). The study is imported and analysed by the workflow exactly as
# a user's would be, then once more with the trait of a null simulation (the
# same genotypes, EFFECT 0). Printed per seed: PLINK --qfam-total's and
# --qfam's (within families) asymptotic p-values at the causal SNP, the
# causal window's overall p-value (the window whose core holds the causal
# SNP), the genome-wide line 0.05 / windows, the windows below it, and the
# same for the null trait.
#
#   bench/power/genome.sh [BUILD_DIR]          (default BUILD_DIR: build)
# Settings from the environment (defaults in brackets): SEEDS ["7"],
#   TRAITS ["effect null"] (null alone: only the null trait of every seed),
#   FAMILIES [500] OFFSPRING [2] MARKERS [900] CHROMOSOMES [3] EFFECT [0.5]
#   EFFECT_ALLELE [0] EFFECT_MARKER [0] CORES [6] PLINK_PERM [1000]
#   CONFIG [workflow/config.yaml of this source tree] WORK [a new temporary
#   folder] KEEP [0]
# Needs snakemake (Debian package snakemake) and plink1.9 (package plink1.9).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-build}" && pwd)
sim=$build/tools/simulate/qtshare-simulate
seeds=${SEEDS:-7}
families=${FAMILIES:-500}
offspring=${OFFSPRING:-2}
markers=${MARKERS:-900}
chromosomes=${CHROMOSOMES:-3}
effect=${EFFECT:-0.5}
effect_allele=${EFFECT_ALLELE:-0}
effect_marker=${EFFECT_MARKER:-0}
cores=${CORES:-6}
plink_perm=${PLINK_PERM:-1000}
config=${CONFIG:-$root/workflow/config.yaml}
for tool in snakemake plink1.9; do
  command -v "$tool" >/dev/null || { echo "genome.sh: $tool not found (Debian package $tool)" >&2; exit 1; }
done
for program in "$sim" "$build/qtshare" "$build/tools/import/qtshare-import" "$build/tools/plot/qtshare-plot"; do
  [ -x "$program" ] || { echo "genome.sh: $program not found; build first" >&2; exit 1; }
done
if [ "$effect_marker" = 0 ]; then
  per=$((markers / chromosomes))
  effect_marker=$(( (chromosomes - 1) / 2 * per + (per + 1) / 2 ))
fi
work=${WORK:-$(mktemp -d)}
mkdir -p "$work"
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT

echo "shipped settings ($config):"
grep -E '^(window|flank|core_markers|permutations|qtshare_options):' "$config" | sed 's/^/  /'
echo "study: $families families x $offspring offspring, $chromosomes chromosomes x $((markers / chromosomes)) markers," \
     "effect $effect on allele $effect_allele of marker m$effect_marker; load $(cut -d' ' -f1-3 /proc/loadavg)"

# Runs the workflow on PLINK files PREFIX into folder OUT with the shipped
# settings; only the input, the output folder and the programs are given.
workflow() {
  local prefix=$1 out=$2
  (cd "$work" && snakemake -s "$root/workflow/Snakefile" --configfile "$config" --cores "$cores" --quiet \
     --config out="$out" import_options="--bfile $prefix" qtshare="$build/qtshare" \
              qtshare_import="$build/tools/import/qtshare-import" qtshare_plot="$build/tools/plot/qtshare-plot" \
     >"$out.snakemake.log" 2>&1) || { echo "genome.sh: the workflow failed; see $out.snakemake.log" >&2; tail -20 "$out.snakemake.log" >&2; exit 1; }
}

# The windows table's figures: windows, the line, the windows below it (with
# their overall p), and the causal window (the one whose core holds SNP) with
# its overall p-value.
summary() {
  local out=$1 snp=$2
  awk -F'\t' -v snp="$snp" '
    FNR == 1 { file++ }
    /^#/ { next }
    file == 1 && !h1 { for (i = 1; i <= NF; i++) s[$i] = i; h1 = 1; next }
    file == 1 { if ($s["SNP"] == snp) causal = $s["WINDOW"]; next }
    file == 2 && !h2 { for (i = 1; i <= NF; i++) w[$i] = i; h2 = 1; next }
    file == 2 { n++; win[n] = $w["WINDOW"]; p[n] = $w["P"] }
    END {
      line = 0.05 / n; below = ""; cp = "NA"
      for (i = 1; i <= n; i++) {
        if (p[i] + 0 < line) below = below " " win[i] "(" p[i] ")"
        if (win[i] == causal) cp = p[i]
      }
      printf "windows %d, line %.3g; causal window %s p %s; below the line:%s\n", n, line, causal, cp, below == "" ? " none" : below
    }' "$out/genome.snps.tsv" "$out/genome.windows.tsv"
}

for seed in $seeds; do
  start=$(date +%s)
  for trait in ${TRAITS:-effect null}; do
    b=$effect
    [ "$trait" = null ] && b=0
    "$sim" --plink "$work/s$seed-$trait" --families "$families" --offspring "$offspring" --markers "$markers" \
      --chromosomes "$chromosomes" --effect "$b" --effect-allele "$effect_allele" --effect-marker "$effect_marker" \
      --seed "$seed" >/dev/null
    plink1.9 --bfile "$work/s$seed-$trait" --allow-no-sex --qfam-total mperm="$plink_perm" --seed "$seed" \
      --threads 1 --memory 1024 --out "$work/s$seed-$trait.plink" >/dev/null 2>&1
    plink_p=$(awk -v snp="m$effect_marker" '$2 == snp { print $9 }' "$work/s$seed-$trait.plink.qfam.total")
    plink1.9 --bfile "$work/s$seed-$trait" --allow-no-sex --qfam mperm="$plink_perm" --seed "$seed" \
      --threads 1 --memory 1024 --out "$work/s$seed-$trait.within" >/dev/null 2>&1
    within_p=$(awk -v snp="m$effect_marker" '$2 == snp { print $9 }' "$work/s$seed-$trait.within.qfam.within")
    plink_min=$(awk 'NR > 1 && $9 != "NA" { if (!s || $9 + 0 < m) { m = $9 + 0; at = $2 }; s = 1 } END { print m, at }' \
      "$work/s$seed-$trait.plink.qfam.total")
    workflow "$work/s$seed-$trait" "$work/s$seed-$trait.gw"
    echo "seed $seed $trait: plink --qfam-total p at m$effect_marker $plink_p (smallest $plink_min), --qfam $within_p;" \
         "workflow: $(summary "$work/s$seed-$trait.gw" "m$effect_marker")"
  done
  echo "seed $seed: $(( $(date +%s) - start )) s; load $(cut -d' ' -f1-3 /proc/loadavg)"
done
