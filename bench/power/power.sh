#!/usr/bin/env bash
# Power and calibration study of qtshare against PLINK 1.9's family test
# (--qfam-total) on the same simulated replicates.
#
# A cell is an effect kind x family design x window length. Every replicate of
# a cell simulates one window's data (flank + core + flank markers, the effect
# at a core marker that moves with the seed) and runs on it every qtshare test
# asked for and PLINK (see replicate.sh). The study prints, per cell and test,
# the share of replicates with p < 0.05 and its binomial standard error
# sqrt(share (1 - share) / replicates); under the null that share is the size.
#
# Usage: bench/power/power.sh [BUILD_DIR]        (default BUILD_DIR: build)
# Settings from the environment (defaults in brackets):
#   KINDS ["null common minor"]  effect kinds: null, common (an effect of the
#                    common allele of a SNP), minor (of its minor allele),
#                    untyped (the minor allele of a SNP left out of the data),
#                    haplotype (an untyped variant carried by one ancestral
#                    haplotype), multiallelic (allele 1 of a 4-allele marker)
#   DESIGNS ["trios sibs"]  trios, or sibs: families of two offspring
#   WINDOWS ["10 20 40 80"]  core markers of the window; FLANK [5] on each side
#   EFFECT [0.5]     additive effect per copy of the effect allele, in trait
#                    standard deviations, for every kind but null; a kind or a
#                    design of its own: EFFECT_common_sibs=0.3, EFFECT_minor=0.4,
#                    EFFECT_sibs=0.3 (the most specific one holds)
#   FAMILIES [200]   QTSHARE_PERM [1000] permutations of every qtshare run
#   TESTS ["one-sided,two-sided"]  qtshare tests; add allele and
#                    allele-two-sided for --allele-test (one-sided and
#                    two-sided sharing statistic beside it)
#   PLINK_PERM [1000]  PLINK's mperm (it runs no test without); 0 leaves PLINK out
#   REPLICATES [200] replicate r of every cell uses seed SEED + r; SEED [1000]
#   JOBS [6, at most the processors]  every run uses one thread
#   RAW [none]       also append every replicate's row to this file (with the
#                    header first when the file is new), as it finishes
#   CORE [0]         1 tests each window over its core alone (qtshare
#                    --core-markers), as the workflow does; the rows say so
#                    in their last column, core
#   WORK [a new temporary folder]  KEEP [0]: 1 keeps the replicate folders
# Needs GNU parallel (Debian package parallel) and plink1.9 (Debian package
# plink1.9; without it the PLINK column stays empty).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
sim=$build/tools/simulate/qtshare-simulate
qtshare=$build/qtshare
kinds=${KINDS:-null common minor}
designs=${DESIGNS:-trios sibs}
windows=${WINDOWS:-10 20 40 80}
flank=${FLANK:-5}
replicates=${REPLICATES:-200}
seed=${SEED:-1000}
tests=${TESTS:-one-sided,two-sided}
plink_perm=${PLINK_PERM:-1000}
jobs=${JOBS:-$(( $(nproc) < 6 ? $(nproc) : 6 ))}
export FAMILIES=${FAMILIES:-200} QTSHARE_PERM=${QTSHARE_PERM:-1000} KEEP=${KEEP:-0} CORE=${CORE:-0}

for tool in "$sim" "$qtshare"; do
  [ -x "$tool" ] || { echo "power.sh: $tool not found; build first" >&2; exit 1; }
done
command -v parallel >/dev/null || { echo "power.sh: GNU parallel not found (Debian package parallel)" >&2; exit 1; }
if [ "$plink_perm" -gt 0 ] && ! command -v plink1.9 >/dev/null; then
  echo "power.sh: plink1.9 not found (Debian package plink1.9); the PLINK column stays empty" >&2
  plink_perm=0
fi
for t in ${tests//,/ }; do
  case $t in
    one-sided | two-sided) ;;
    allele | allele-two-sided)
      [[ $("$qtshare" --help 2>&1) == *--allele-test* ]] ||
        { echo "power.sh: this qtshare has no --allele-test; leave '$t' out of TESTS" >&2; exit 1; } ;;
    *) echo "power.sh: unknown test '$t' in TESTS" >&2; exit 1 ;;
  esac
done
for kind in $kinds; do
  case $kind in
    null | common | minor) ;;
    untyped) [[ $("$sim" --help) == *--untyped* ]] ||
               { echo "power.sh: this qtshare-simulate has no --untyped; leave untyped out of KINDS" >&2; exit 1; } ;;
    haplotype) [[ $("$sim" --help) == *--effect-haplotypes* ]] ||
               { echo "power.sh: this qtshare-simulate has no --effect-haplotypes; leave haplotype out of KINDS" >&2; exit 1; } ;;
    multiallelic) [[ $("$sim" --help) == *--effect-marker-alleles* ]] ||
               { echo "power.sh: this qtshare-simulate has no --effect-marker-alleles; leave multiallelic out of KINDS" >&2; exit 1; } ;;
    *) echo "power.sh: unknown effect kind '$kind' in KINDS" >&2; exit 1 ;;
  esac
done

# The effect of a kind in a design: EFFECT_kind_design, EFFECT_kind or EFFECT.
effect_of() {
  local kind=$1 design=$2 v
  [ "$kind" = null ] && { echo 0; return; }
  v=EFFECT_${kind}_${design}; [ -n "${!v:-}" ] && { echo "${!v}"; return; }
  v=EFFECT_${kind}; [ -n "${!v:-}" ] && { echo "${!v}"; return; }
  v=EFFECT_${design}; [ -n "${!v:-}" ] && { echo "${!v}"; return; }
  echo "${EFFECT:-0.5}"
}

work=${WORK:-$(mktemp -d)}
mkdir -p "$work"
[ "$KEEP" = 1 ] || trap 'rm -rf "$work"' EXIT

# The largest windows first, so that the longest runs do not finish last.
for window in $(printf '%s\n' $windows | sort -rn); do
  for design in $designs; do
    for kind in $kinds; do
      effect=$(effect_of "$kind" "$design")
      for r in $(seq 1 "$replicates"); do
        echo "$work/$kind-$design-$window/rep-$r $kind $design $window $flank $effect $((seed + r))"
      done
    done
  done
done >"$work/runs"

columns="kind design window flank effect families seed effect_marker one_sided two_sided allele allele_two_sided plink_bonferroni plink_min_p plink_snps plink_min_emp1 within_bonferroni within_min_p haplotypes founder_chromosomes phase_confident phase_warning seconds core"
echo "power study: $(wc -l <"$work/runs") replicates ($replicates per cell) of $FAMILIES families," \
     "flank $flank$([ "$CORE" = 1 ] && echo ", the core tested alone"), qtshare $QTSHARE_PERM permutations, PLINK mperm $plink_perm, tests $tests, seeds $((seed + 1))..$((seed + replicates))"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
start=$(date +%s)
echo "$columns" | tr ' ' '\t' >"$work/results.tsv"
# Rows land in RAW as the replicates finish, so that a study cut short keeps
# what it did. parallel's status counts the replicates that failed; they are
# reported below, and the study goes on.
raw=${RAW:-/dev/null}
[ -s "$raw" ] || [ "$raw" = /dev/null ] || cp "$work/results.tsv" "$raw"
parallel -j "$jobs" --colsep ' ' --halt never \
  "'$here/replicate.sh' '$build' {1} {2} {3} {4} {5} {6} {7} '$tests' $plink_perm" :::: "$work/runs" |
  tee -a "$raw" >>"$work/results.tsv" || true
missing=$(( $(wc -l <"$work/runs") - $(tail -n +2 "$work/results.tsv" | wc -l) ))
[ "$missing" = 0 ] || echo "power.sh: $missing replicates gave no row (their messages are above)" >&2
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg); elapsed $(( $(date +%s) - start )) s with $jobs jobs"
awk -f "$here/summarise.awk" "$work/results.tsv"
