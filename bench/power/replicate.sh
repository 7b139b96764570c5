#!/usr/bin/env bash
# One replicate of the power study: simulates one window's data, runs qtshare
# with every test asked for and PLINK 1.9's family test on the same data, and
# prints one tab-separated row (the columns are those of COLUMNS below).
#
#   replicate.sh BUILD FOLDER KIND DESIGN WINDOW FLANK EFFECT SEED TESTS PLINK_PERM
#
# KIND     common | minor | untyped | haplotype | multiallelic | null
# DESIGN   trios | sibs (two offspring per family)
# WINDOW   core markers; FLANK markers of context on each side, as the workflow
#          imports a window: the data hold FLANK + WINDOW + FLANK markers and the
#          effect lies at a core marker chosen by the seed, so that over the
#          replicates it falls everywhere in the core, as a locus falls in the
#          workflow's windows
# TESTS    comma-separated: one-sided, two-sided, allele (--allele-test), allele-two-sided
# PLINK_PERM  PLINK's --qfam-total mperm (it refuses to run without permutations);
#          0 leaves PLINK out
# Settings from the environment: FAMILIES [200], QTSHARE_PERM [1000], KEEP [0],
# CORE [0]: 1 tests the core alone (qtshare --core-markers FLANK+1-FLANK+WINDOW),
# as the workflow tests its windows.
#
# qtshare's figure is the overall p-value of the window (all its markers, or
# with CORE=1 its core markers, under the same permutations). PLINK's is the smallest asymptotic per-SNP p-value
# (RAW_P) over the window's core SNPs times their number (Bonferroni), for
# --qfam-total (the total association) and for --qfam (within families, as
# qtshare's tests are); --qfam-total's smallest permutation p-value (EMP1) is
# kept beside it.
set -euo pipefail
[ $# -eq 10 ] || { echo "usage: $0 BUILD FOLDER KIND DESIGN WINDOW FLANK EFFECT SEED TESTS PLINK_PERM" >&2; exit 2; }
build=$1 dir=$2 kind=$3 design=$4 window=$5 flank=$6 effect=$7 seed=$8 tests=$9 plink_perm=${10}
trap 'echo "replicate.sh: $kind $design window $window seed $seed: failed at line $LINENO (folder $dir)" >&2' ERR
here=$(cd "$(dirname "$0")" && pwd)
sim=$build/tools/simulate/qtshare-simulate
qtshare=$build/qtshare
families=${FAMILIES:-200}
permutations=${QTSHARE_PERM:-1000}
markers=$((flank + window + flank))
# The effect marker, 1-based among the analysed markers: somewhere in the core.
effect_marker=$((flank + 1 + seed % window))

case $design in
  trios) offspring=1 ;;
  sibs) offspring=2 ;;
  *) echo "replicate.sh: unknown design '$design'" >&2; exit 2 ;;
esac
args=(--out "$dir" --families "$families" --offspring "$offspring"
      --permutations "$permutations" --seed "$seed" --force)
sim_markers=$markers
case $kind in
  null) args+=(--effect 0 --effect-marker "$effect_marker") ;;
  common) args+=(--effect "$effect" --effect-marker "$effect_marker" --effect-allele 0) ;;
  minor) args+=(--effect "$effect" --effect-marker "$effect_marker" --effect-allele 1) ;;
  # The causal SNP (its minor allele) is simulated and left out of the files:
  # the haplotypes of the typed markers around it tag it. One marker more is
  # simulated, so that the typed window keeps its size.
  untyped) sim_markers=$((markers + 1))
           args+=(--effect "$effect" --effect-marker "$effect_marker" --effect-allele 1 --untyped) ;;
  # An untyped variant that arose once: its effect allele rides on one of
  # the ancestral haplotypes of the pool, so only that haplotype (about 1 in
  # 20 founder haplotypes) carries it.
  haplotype) sim_markers=$((markers + 1))
             args+=(--effect "$effect" --effect-marker "$effect_marker" --effect-allele 1 --untyped --effect-haplotypes 1) ;;
  # A marker of 4 alleles; the effect is that of its allele 1.
  multiallelic) args+=(--effect "$effect" --effect-marker "$effect_marker" --effect-allele 1 --effect-marker-alleles 4) ;;
  *) echo "replicate.sh: unknown effect kind '$kind'" >&2; exit 2 ;;
esac
args+=(--markers "$sim_markers")
# PLINK reads the simulator's own .bed/.bim/.fam (a marker of K alleles is K-1
# biallelic variants there) when this simulator writes them.
# (The help is read whole: grep -q in a pipe may close it early, and the
# simulator's broken pipe would fail the pipeline.)
sim_plink=0
if [ "$plink_perm" -gt 0 ] && [[ $("$sim" --help) == *"--plink PREFIX"* ]]; then
  sim_plink=1
  args+=(--plink "$dir/sim")
fi
start=$(date +%s%N)
mkdir -p "$dir"
"$sim" "${args[@]}" >"$dir/simulate.out" 2>&1 || { echo "replicate.sh: simulation failed in $dir" >&2; cat "$dir/simulate.out" >&2; exit 1; }

# One qtshare run per test; its Overall p and its log's phase keys.
declare -A overall=()
phase_keys="haplotypes founder_chromosomes phase_confident phase_warning"
declare -A phase=()
for t in ${tests//,/ }; do
  case $t in
    one-sided) opts=() ;;
    two-sided) opts=(--two-sided) ;;
    allele) opts=(--allele-test) ;;
    allele-two-sided) opts=(--allele-test --two-sided) ;;
    *) echo "replicate.sh: unknown test '$t'" >&2; exit 2 ;;
  esac
  [ "${CORE:-0}" = 1 ] && opts+=(--core-markers "$((flank + 1))-$((flank + window))")
  if (cd "$dir" && OMP_NUM_THREADS=1 "$qtshare" "${opts[@]}" </dev/null >"stdout.$t" 2>"stderr.$t"); then
    overall[$t]=$(awk '$1 == "Overall" { print $2 }' "$dir/stdout.$t")
  else
    overall[$t]=failed
  fi
  if [ -f "$dir/qtshare.log" ]; then
    mv "$dir/qtshare.log" "$dir/log.$t"
    for k in $phase_keys; do
      v=$(awk -F'\t' -v k="$k" '$1 == k { print $2 }' "$dir/log.$t")
      [ -n "$v" ] && phase[$k]=$v
    done
  fi
done

plink_minp=NA plink_bonf=NA plink_emp1=NA plink_snps=NA within_bonf=NA within_minp=NA
if [ "$plink_perm" -gt 0 ]; then
  if [ "$sim_plink" = 1 ]; then
    input=(--bfile "$dir/sim")
  else
    "$here/../plink/to-plink.sh" "$dir" "$dir/plink" 2>/dev/null
    input=(--file "$dir/plink")
  fi
  # The core: variants from the position of analysed marker flank+1 to that
  # of marker flank+window (the positions of the parameters file).
  read -r lo hi < <(awk -v a=$((flank + 1)) -v b=$((flank + window)) '
    found { n = split($0, f, " "); for (i = 1; i <= n; i++) { ++m; if (m == a) lo = f[i]; if (m == b) hi = f[i] }
            if (m >= b) { print lo, hi; exit } }
    /^Marker positions/ { found = 1 }' "$dir/parameters")
  # MODE qfam-total (the total association, between and within families) or
  # qfam (within families only, as qtshare's tests are): the smallest RAW_P
  # over the core, the core's variants, and the smallest EMP1 there.
  plink_core() {
    local mode=$1 table=$dir/plink-$1.${1/-/.}
    plink1.9 "${input[@]}" --allow-no-sex --"$mode" mperm="$plink_perm" --seed "$seed" \
      --threads 1 --memory 256 --out "$dir/plink-$mode" >/dev/null 2>&1 || { echo "failed 0 NA"; return; }
    [ "$mode" = qfam ] && table=$dir/plink-qfam.qfam.within
    awk -v lo="$lo" -v hi="$hi" '
      FNR == 1 { file++; next }
      file == 1 { core[$2] = $3 >= lo && $3 <= hi
                  if (core[$2] && $9 != "NA") { n++; if (!seen || $9 + 0 < min) min = $9 + 0; seen = 1 } }
      file == 2 { if (core[$2] && $3 != "NA") { if (!e || $3 + 0 < emin) emin = $3 + 0; e = 1 } }
      END { printf "%s %d %s\n", seen ? min : "NA", n, e ? emin : "NA" }' "$table" "$table.perm"
  }
  bonferroni() {
    case $1 in NA | failed) echo "$1" ;;
      *) awk -v p="$1" -v n="$2" 'BEGIN { q = p * n; printf "%.6g\n", (q > 1 ? 1 : q) }' ;; esac
  }
  read -r plink_minp plink_snps plink_emp1 < <(plink_core qfam-total)
  plink_bonf=$(bonferroni "$plink_minp" "$plink_snps")
  read -r within_minp within_snps within_emp1 < <(plink_core qfam)
  within_bonf=$(bonferroni "$within_minp" "$within_snps")
fi
seconds=$(awk -v a="$start" -v b="$(date +%s%N)" 'BEGIN { printf "%.2f", (b - a) / 1e9 }')

row=("$kind" "$design" "$window" "$flank" "$effect" "$families" "$seed" "$effect_marker")
for t in one-sided two-sided allele allele-two-sided; do row+=("${overall[$t]:-NA}"); done
row+=("$plink_bonf" "$plink_minp" "$plink_snps" "$plink_emp1" "$within_bonf" "$within_minp")
for k in $phase_keys; do row+=("${phase[$k]:-NA}"); done
row+=("$seconds" "${CORE:-0}")
(IFS=$'\t'; echo "${row[*]}")
[ "${KEEP:-0}" = 1 ] || rm -rf "$dir"
