#!/usr/bin/env bash
# Size and power of the test on the X chromosome, in the power study's
# terms: replicates simulated with X inheritance (qtshare-simulate
# --chromosome-x: fathers pass their one X to daughters, nothing to sons),
# each run with qtshare --x-chromosome; the share of replicates whose overall
# p-value is below 0.05, with its binomial standard error.
#
# Usage: bench/xchrom/x_power.sh [BUILD_DIR]     (default BUILD_DIR: build)
# Settings from the environment (defaults in brackets):
#   EFFECTS ["0 0.5"]  additive effect per copy of the effect allele on X (0 is
#                  the null); the effect marker is in the window's core
#   ALLELE [0]     the effect allele (0 the common, 1 the minor allele)
#   FAMILIES [200] OFFSPRING [2] MARKERS [30] PERM [1000]
#   REPLICATES [200] replicate r uses seed SEED + r; SEED [5000]
#   AUTOSOME [0]   1: the same design on an autosome, for comparison
#   JOBS [6, at most the processors]; every run uses one thread
#   WORK [a new temporary folder]
# Needs GNU parallel (Debian package parallel).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
sim=$build/tools/simulate/qtshare-simulate
qtshare=$build/qtshare
effects=${EFFECTS:-0 0.5}
allele=${ALLELE:-0}
families=${FAMILIES:-200} offspring=${OFFSPRING:-2} markers=${MARKERS:-30} perm=${PERM:-1000}
replicates=${REPLICATES:-200} seed=${SEED:-5000}
jobs=${JOBS:-$(( $(nproc) < 6 ? $(nproc) : 6 ))}
command -v parallel >/dev/null || { echo "x_power.sh: GNU parallel not found (Debian package parallel)" >&2; exit 1; }
work=${WORK:-$(mktemp -d)}
mkdir -p "$work"

one() {  # one EFFECT SEED: prints the replicate's overall p-value
  local effect=$1 s=$2 dir=$work/e$1-s$2 x=(--chromosome-x) run=(--x-chromosome x_sexes.txt)
  [ "$autosome" = 1 ] && x=() run=()
  "$sim" --out "$dir" "${x[@]}" --families "$families" --offspring "$offspring" --markers "$markers" \
    --permutations "$perm" --seed "$s" --effect "$effect" --effect-marker $((markers / 4 + 1 + s % (markers / 2))) \
    --effect-allele "$allele" --force >/dev/null
  (cd "$dir" && "$qtshare" --threads 1 "${run[@]}" </dev/null | awk '/^Overall/ {print $2}')
  rm -rf "$dir"
}
export -f one
autosome=${AUTOSOME:-0}
export sim qtshare work families offspring markers perm allele autosome

printf 'chromosome\teffect\tallele\tfamilies\toffspring\tmarkers\treplicates\tshare_p_below_0.05\tse\n'
for effect in $effects; do
  seq "$seed" $((seed + replicates - 1)) | parallel -j "$jobs" one "$effect" {} >"$work/p-$effect.txt"
  awk -v c="$([ "$autosome" = 1 ] && echo autosome || echo X)" -v e="$effect" -v a="$allele" -v f="$families" -v o="$offspring" -v m="$markers" '
    { n++; if ($1 < 0.05) k++ }
    END { s = k / n; printf "%s\t%s\t%s\t%d\t%d\t%d\t%d\t%.3f\t%.3f\n", c, e, a, f, o, m, n, s, sqrt(s * (1 - s) / n) }' \
    "$work/p-$effect.txt"
done
