#!/usr/bin/env bash
# How well phase is resolved against window length, and what it does to the
# sharing test: simulated studies (effect 0.5 of the common allele at the
# middle marker) of trios and two-offspring families, 200 and 500 families,
# windows of 10 to 200 markers, three seeds each.  Prints one row per run:
# the settings, the haplotypes estimated per founder chromosome, the share of
# families whose chosen configuration has posterior >= 0.9 (phase_confident),
# whether qtshare warned, and the effect marker's one- and two-sided sharing
# p-values and its allele-test p-value.
#
#   bench/phase/phase_study.sh build/qtshare build/tools/simulate/qtshare-simulate [PERMUTATIONS]
set -eu
qtshare=$(readlink -f "${1:?usage: phase_study.sh QTSHARE QTSHARE-SIMULATE [PERMUTATIONS]}")
simulate=$(readlink -f "${2:?usage: phase_study.sh QTSHARE QTSHARE-SIMULATE [PERMUTATIONS]}")
permutations=${3:-500}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export qtshare simulate permutations work

one() {
  local families=$1 offspring=$2 markers=$3 seed=$4
  local dir=$work/$families-$offspring-$markers-$seed
  "$simulate" --out "$dir" --families "$families" --offspring "$offspring" --effect 0.5 --effect-allele 0 \
    --seed "$seed" --permutations "$permutations" --markers "$markers" >/dev/null
  cd "$dir"
  "$qtshare" --marker-stats one.tsv --threads 1 </dev/null >/dev/null 2>stderr
  cp qtshare.log one.log
  "$qtshare" --two-sided --allele-test --marker-stats two.tsv --threads 1 </dev/null >/dev/null 2>/dev/null
  local mid=$(((markers + 1) / 2))
  local key
  key() { awk -F'\t' -v k="$1" '$1 == k { print $2 }' one.log; }
  printf '%s\t%s\t%s\t%s\t%.3f\t%s\t%s\t%s\t%s\t%s\n' "$families" "$offspring" "$markers" "$seed" \
    "$(echo "$(key haplotypes) $(key founder_chromosomes)" | awk '{ print $1 / $2 }')" "$(key phase_confident)" \
    "$(key phase_warning)" "$(awk -F'\t' -v m="$mid" '$1 == m { print $5 }' one.tsv)" \
    "$(awk -F'\t' -v m="$mid" '$1 == m { print $5 }' two.tsv)" "$(awk -F'\t' -v m="$mid" '$1 == m { print $6 }' two.tsv)"
}
export -f one

printf 'families\toffspring\tmarkers\tseed\thaplotypes_per_chromosome\tphase_confident\twarned\tp_one_sided\tp_two_sided\tp_allele\n'
for f in 200 500; do for o in 1 2; do for m in 10 20 40 60 80 120 200; do for s in 7 8 9; do
  echo "$f $o $m $s"
done; done; done; done | parallel -k --colsep ' ' one {1} {2} {3} {4}
