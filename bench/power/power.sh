#!/usr/bin/env bash
# Power study of the sharing test on simulated trios: for the null and two
# effect sizes, the share of replicates whose overall p-value is below 0.05,
# with its binomial standard error sqrt(p(1-p)/n), for the one-sided and the
# two-sided test on the same replicates.
#
# Usage: bench/power/power.sh [BUILD_DIR]        (default BUILD_DIR: build)
# Settings from the environment (defaults in brackets):
#   REPLICATES [200]  replicates per effect; replicate r uses seed SEED+r for
#                     every effect, so the effects differ in the trait only
#   EFFECTS ["0 0.5 1"]  additive effects per copy of the effect allele
#   FAMILIES [200] MARKERS [20] EFFECT_MARKER [10] PERMUTATIONS [200]
#   EFFECT_ALLELE [0]  the allele with the effect. The one-sided overall
#                     p-value is small when the haplotypes that offspring with
#                     high trait values received are shared more widely in the
#                     sample, as with an effect of the common allele 0 (allele
#                     1 is the minor allele of a biallelic marker); a positive
#                     effect of allele 1 is detected less often
#   TESTS ["one-sided two-sided"]  the tests run on every replicate
#                     (two-sided is qtshare --two-sided)
#   SEED [1000]  JOBS [6, at most the processors]  WORK [a new temporary folder]
#                     every run uses one thread (OMP_NUM_THREADS=1)
#   KEEP [0]     1 keeps the run folders in WORK
# Needs GNU parallel (Debian package parallel).
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
sim=$build/tools/simulate/qtshare-simulate
qtshare=$build/qtshare
replicates=${REPLICATES:-200}
effects=${EFFECTS:-0 0.5 1}
families=${FAMILIES:-200}
markers=${MARKERS:-20}
effect_marker=${EFFECT_MARKER:-10}
effect_allele=${EFFECT_ALLELE:-0}
permutations=${PERMUTATIONS:-200}
seed=${SEED:-1000}
tests=${TESTS:-one-sided two-sided}
jobs=${JOBS:-$(( $(nproc) < 6 ? $(nproc) : 6 ))}
for t in $tests; do
  case $t in one-sided | two-sided) ;; *) echo "power.sh: unknown test '$t' in TESTS" >&2; exit 1 ;; esac
done
for tool in "$sim" "$qtshare"; do
  [ -x "$tool" ] || { echo "power.sh: $tool not found; build first" >&2; exit 1; }
done
command -v parallel >/dev/null || { echo "power.sh: GNU parallel not found (Debian package parallel)" >&2; exit 1; }
work=${WORK:-$(mktemp -d)}
mkdir -p "$work"
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT

echo "power study: $replicates replicates per effect of $families trios x $markers markers," \
     "effect of allele $effect_allele at marker $effect_marker, $permutations permutations, seeds $((seed + 1))..$((seed + replicates))"
start=$(date +%s)
for effect in $effects; do
  for r in $(seq 1 "$replicates"); do
    echo "$work/effect-$effect/rep-$r $effect $((seed + r))"
  done
done >"$work/runs"

# Simulate once, then run qtshare for each test, in each folder; a run's
# status and its output land in the folder, named after the test.
runs=""
for t in $tests; do
  args=""
  [ "$t" = two-sided ] && args=--two-sided
  runs="$runs '$qtshare' $args </dev/null >stdout.$t 2>stderr.$t; echo \$? >status.$t;"
done
OMP_NUM_THREADS=1 parallel -j "$jobs" --colsep ' ' --halt never \
  "'$sim' --out {1} --families $families --markers $markers --effect {2} --effect-marker $effect_marker \
     --effect-allele $effect_allele \
     --permutations $permutations --seed {3} >/dev/null && cd {1} && { $runs }" :::: "$work/runs"

printf '%-8s %-10s %6s %7s %8s %8s %8s\n' effect test runs failed 'p<0.05' share SE
for effect in $effects; do
  for t in $tests; do
    for dir in "$work/effect-$effect"/rep-*; do
      status=$(cat "$dir/status.$t" 2>/dev/null || echo missing)
      overall=$(awk '$1 == "Overall" { print $2 }' "$dir/stdout.$t" 2>/dev/null || true)
      echo "$status ${overall:-none}"
    done | awk -v effect="$effect" -v test="$t" '
      $1 == 0 && $2 != "none" { n++; if ($2 + 0 < 0.05) k++; next }
      { failed++ }
      END {
        p = n ? k / n : 0
        printf "%-8s %-10s %6d %7d %8d %8.3f %8.4f\n", effect, test, n, failed, k, p, n ? sqrt(p * (1 - p) / n) : 0
      }'
  done
done
echo "elapsed: $(( $(date +%s) - start )) s with $jobs jobs; work folder: $work$([ "${KEEP:-0}" = 1 ] || echo ' (removed)')"
