#!/usr/bin/env bash
# Statistical sanity of whole runs on simulated families (fixed seeds):
# a strong effect at one marker gives small p-values around it and a small
# overall p-value; null data give p-values spread over (0, 1).
set -euo pipefail
qtshare=$1
simulate=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pvalues() {  # folder -> "marker p" lines, then "overall p"
  awk '/^[0-9]+th marker/ {sub("th", "", $1); print $1, $3} /^Overall/ {print "overall", $2}' "$1/result.txt"
}

# A strong effect of the common allele at marker 8 of 15 (the statistic is
# one-sided: transmitted haplotypes that share more with the sample).
"$simulate" --out "$work/effect" --families 500 --markers 15 --effect 2 --effect-marker 8 \
  --effect-allele 0 --permutations 500 --seed 4242 >/dev/null
(cd "$work/effect" && "$qtshare" </dev/null >/dev/null)
pvalues "$work/effect" >"$work/effect.p"
overall=$(awk '$1 == "overall" {print $2}' "$work/effect.p")
best=$(awk '$1 != "overall" {print $2, $1}' "$work/effect.p" | sort -g | head -1 | cut -d' ' -f2)
near=$(awk '$1 >= 5 && $1 <= 11 {print $2}' "$work/effect.p" | sort -g | head -1)
echo "effect: overall $overall, smallest p-value at marker $best, smallest within markers 5-11: $near"
awk -v p="$overall" 'BEGIN {exit !(p < 0.01)}' || { echo "overall p-value not small"; exit 1; }
awk -v p="$near" 'BEGIN {exit !(p < 0.01)}' || { echo "no small p-value near the effect"; exit 1; }
[ "$best" -ge 5 ] && [ "$best" -le 11 ] || { echo "smallest p-value far from the effect marker"; exit 1; }

# Null: 20 replicates.
small=0
: >"$work/null.p"
for seed in $(seq 101 120); do
  d=$work/null$seed
  "$simulate" --out "$d" --families 150 --markers 10 --permutations 200 --seed "$seed" >/dev/null
  (cd "$d" && "$qtshare" </dev/null >/dev/null)
  pvalues "$d" >>"$work/null.p"
  o=$(pvalues "$d" | awk '$1 == "overall" {print $2}')
  awk -v p="$o" 'BEGIN {exit !(p < 0.05)}' && small=$((small + 1))
done
read -r mean lo hi < <(awk '$1 != "overall" {s += $2; n++; if ($2 < 0.2) lo++; if ($2 > 0.8) hi++}
  END {printf "%.3f %d %d\n", s / n, lo, hi}' "$work/null.p")
echo "null: $small of 20 overall p-values below 0.05; per-marker mean $mean, $lo below 0.2, $hi above 0.8 (of 200)"
[ "$small" -le 4 ] || { echo "too many small overall p-values under the null"; exit 1; }
awk -v m="$mean" 'BEGIN {exit !(m > 0.35 && m < 0.65)}' || { echo "null p-values not centred"; exit 1; }
[ "$lo" -ge 10 ] && [ "$hi" -ge 10 ] || { echo "null p-values not spread over (0, 1)"; exit 1; }
