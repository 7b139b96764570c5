#!/usr/bin/env bash
# Power of the sharing test against phase resolution: REPLICATES simulated
# studies (effect 0.5 of the common allele at the middle marker) per window
# length, each analysed one- and two-sided; prints per window length the mean
# phase_confident, the share of runs that warned, and the rejection rates at
# 0.05 of the overall p-value, one-sided and two-sided.
#
#   bench/phase/phase_power.sh QTSHARE QTSHARE-SIMULATE [FAMILIES OFFSPRING REPLICATES PERMUTATIONS]
set -eu
qtshare=$(readlink -f "${1:?usage: phase_power.sh QTSHARE QTSHARE-SIMULATE [FAMILIES OFFSPRING REPLICATES PERMUTATIONS]}")
simulate=$(readlink -f "${2:?}")
families=${3:-500}
offspring=${4:-2}
replicates=${5:-20}
permutations=${6:-200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export qtshare simulate families offspring permutations work

one() {
  local markers=$1 seed=$2 dir=$work/$1-$2
  "$simulate" --out "$dir" --families "$families" --offspring "$offspring" --effect 0.5 --effect-allele 0 \
    --seed "$seed" --permutations "$permutations" --markers "$markers" >/dev/null
  cd "$dir"
  "$qtshare" --marker-stats m.tsv --threads 1 </dev/null >one.out 2>/dev/null
  local confident warned
  confident=$(awk -F'\t' '$1 == "phase_confident" { print $2 }' qtshare.log)
  warned=$(awk -F'\t' '$1 == "phase_warning" { print $2 }' qtshare.log)
  "$qtshare" --two-sided --threads 1 </dev/null >two.out 2>/dev/null
  echo "$markers $confident $warned $(awk '$1 == "Overall" { print $2 }' one.out) $(awk '$1 == "Overall" { print $2 }' two.out)"
  rm -rf "$dir"
}
export -f one

echo "families $families, offspring $offspring, $replicates replicates, $permutations permutations"
printf 'markers\tmean_phase_confident\tmin\tmax\twarned\tpower_one_sided\tpower_two_sided\n'
for m in 20 40 60 80 120 200; do for s in $(seq 101 $((100 + replicates))); do echo "$m $s"; done; done |
  parallel --colsep ' ' one {1} {2} |
  awk '{ n[$1]++; c[$1] += $2; if (!($1 in lo) || $2 < lo[$1]) lo[$1] = $2; if ($2 > hi[$1]) hi[$1] = $2
         w[$1] += $3; a[$1] += ($4 < 0.05); b[$1] += ($5 < 0.05) }
       END { for (m in n) printf "%d\t%.3f\t%.3f\t%.3f\t%d/%d\t%d/%d\t%d/%d\n", m, c[m] / n[m], lo[m], hi[m], w[m], n[m], a[m], n[m], b[m], n[m] }' |
  sort -n
