#!/usr/bin/env bash
# qtshare-simulate's PLINK and VCF files, read by the programs that use them:
# plink1.9 and qtshare-import take them, and the import of the .bed equals
# the import of the analysis folder written for the same seed (converted to
# PLINK text by bench/plink/to-plink.awk, a route that shares no code with
# the simulator's writers).
# Usage: files_test.sh QTSHARE-SIMULATE QTSHARE-IMPORT TO-PLINK.SH HAVE-HTSLIB QTSHARE
# Exit status 77 (skipped) when plink1.9 is missing.
set -u
sim=$1
import=$2
to_plink=$3
have_htslib=$4
qtshare=$5
if ! command -v plink1.9 >/dev/null; then
  echo "SKIPPED: plink1.9 not found (Debian package plink1.9)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}
same_folders() {  # same_folders A B: the files qtshare reads, and the allele table
  local f
  for f in parameters pedigree.dat markers.tsv; do cmp -s "$1/$f" "$2/$f" || { echo "  $1/$f and $2/$f differ"; return 1; }; done
}

# One chromosome: the folder and the fileset of the same seed. Missing
# genotypes as a whole, since a PLINK genotype cannot lose one allele.
args=(--families 40 --offspring-max 3 --markers 15 --missing-mode genotype --missing 0.05 --effect 0.5 --seed 9)
"$sim" "${args[@]}" --out folder --plink one >/dev/null
check "the folder's files are those written without --plink" bash -c "'$sim' ${args[*]} --out alone >/dev/null && diff -r folder alone"
bash "$to_plink" folder text 2>/dev/null
"$import" --bfile one --permu 200 --block 4 --out from-bed >/dev/null 2>&1
"$import" --file text --permu 200 --block 4 --out from-text >/dev/null 2>&1
check "import of the .bed equals import of the folder" same_folders from-bed from-text
# The traits and, marker by marker, the unordered genotypes up to the
# import's own allele codes (at a biallelic marker the same codes or the two
# swapped, one choice per marker), against the folder directly.
check "the imported pedigree is the folder's, allele codes renamed" awk '
  function code(a, swap) { return a < 0 ? a : swap ? 1 - a : a }
  FNR == 1 { next }
  NR == FNR { sim[FNR] = $0; next }
  { n = split(sim[FNR], a); split($0, b)
    if (a[1] != b[1] || (a[3] != 0 && a[5] != b[5])) { print "  line " FNR ": family or trait differ"; bad = 1 }
    for (k = 6; k <= n; k += 2)
      for (swap = 0; swap <= 1; swap++) {
        x = code(a[k], swap); y = code(a[k + 1], swap)
        if (!((x == b[k] && y == b[k + 1]) || (x == b[k + 1] && y == b[k]))) misfit[k, swap] = 1
      }
  }
  END { for (k = 6; k <= n; k += 2) if (misfit[k, 0] && misfit[k, 1]) { print "  marker " (k - 4) / 2 " differs"; bad = 1 }
        exit bad }' folder/pedigree.dat from-bed/pedigree.dat

# plink1.9 reads the fileset; its founder allele frequencies are those
# counted in the folder's founder lines.
plink1.9 --bfile one --freq --out one-freq >/dev/null 2>&1
check "plink1.9 --freq reads the fileset" test -s one-freq.frq
check "plink1.9 finds the folder's founder allele frequencies" awk '
  NR == FNR { if (FNR > 1 && $3 == 0) for (k = 6; k <= NF; k += 2) if ($k >= 0) {
                m = (k - 4) / 2; n[m] += 2; c[m] += ($k == 1) + ($(k + 1) == 1) }
              next }
  FNR > 1 { m = substr($2, 2); f = c[m] / n[m]; if (f > 0.5) f = 1 - f
            if (sprintf("%.4g", f) + 0 != $5 + 0 || n[m] != $6) { print "  " $2 ": " f " " n[m] " against " $5 " " $6; bad = 1 } }
  END { exit bad }' folder/pedigree.dat one-freq.frq
check "the .fam holds ids, sexes and traits" awk '
  NR == FNR { if (FNR > 1) trait[FNR - 1] = $5; next }
  { kid = $3 != 0
    if ($5 != (kid ? $5 : ($2 % 100 == 1 ? 1 : 2)) || ($6 != (kid ? trait[FNR] : -9)) || $1 != int($2 / 100)) bad = 1 }
  END { exit bad }' folder/pedigree.dat one.fam
check "offspring of both sexes" test "$(awk '$3 != 0 { print $5 }' one.fam | sort -u | tr '\n' ' ')" = "1 2 "

# Several chromosomes: 30 markers on 3, positions restarting; the import
# takes them in windows. The same seed gives the same bytes.
"$sim" --families 30 --markers 30 --chromosomes 3 --missing 0 --seed 4 --plink three >/dev/null
"$sim" --families 30 --markers 30 --chromosomes 3 --missing 0 --seed 4 --plink again >/dev/null
check "same seed, byte-identical fileset" bash -c "cmp three.bed again.bed && cmp three.bim again.bim && cmp three.fam again.fam"
# Families and .bed rows are made side by side: the same bytes on 1 and 4 threads.
OMP_NUM_THREADS=1 "$sim" --families 300 --offspring-max 3 --markers 400 --multiallelic 0.2 --seed 6 --out t1 --plink t1/p >/dev/null
OMP_NUM_THREADS=4 "$sim" --families 300 --offspring-max 3 --markers 400 --multiallelic 0.2 --seed 6 --out t4 --plink t4/p >/dev/null
check "folder and fileset are the same on 1 and 4 threads" diff -r t1 t4
check "10 markers per chromosome, each from the first position" \
  test "$(awk '{ n[$1]++; if (!($1 in first)) first[$1] = $4 } END { for (c in n) print c, n[c], first[c] }' three.bim | sort | tr '\n' ' ')" = \
  "1 10 1000000 2 10 1000000 3 10 1000000 "
plink1.9 --bfile three --freq --out three-freq >/dev/null 2>&1
check "plink1.9 reads the 3 chromosomes" test "$(awk 'FNR > 1 { print $1 }' three-freq.frq | sort -u | tr '\n' ' ')" = "1 2 3 "
"$import" --bfile three --window 10 --out windows >/dev/null 2>&1
check "the import makes a window per chromosome" test "$(($(wc -l <windows/manifest.tsv) - 1))" = 3

# An untyped effect marker and a multi-allelic one.
"$sim" --families 20 --markers 9 --untyped --plink untyped >/dev/null
check "--untyped leaves the effect marker out" test "$(cut -f2 untyped.bim | tr '\n' ' ')" = "m1 m2 m3 m4 m5 m6 m7 m8 "
"$sim" --families 20 --markers 9 --effect-marker-alleles 4 --effect-allele 3 --plink multi >/dev/null
check "a 4-allelic marker is 3 biallelic variants" \
  test "$(awk '$2 ~ /^m5/ { print $2 $5 $6 }' multi.bim | tr '\n' ' ')" = "m5_1CA m5_2GA m5_3TA "

# X: the last chromosome; males are homozygous, so plink1.9 finds no
# heterozygous haploid call.
"$sim" --families 50 --offspring 2 --markers 20 --chromosomes 2 --chromosome-x --seed 3 --plink x >/dev/null
check "the second chromosome is X" test "$(cut -f1 x.bim | uniq | tr '\n' ' ')" = "1 X "
plink1.9 --bfile x --freq --out x-freq >x-plink.out 2>&1
check "plink1.9 reads the X" test "$(awk 'FNR > 1 && $1 == 23' x-freq.frq | wc -l)" = 10
check "no heterozygous haploid calls" bash -c "! grep -qi 'heterozygous haploid' x-plink.out x-freq.log"

# An X folder: its sexes file follows the pedigree's member lines, and
# qtshare --x-chromosome runs on it (males are written with one allele twice).
"$sim" --families 60 --offspring 2 --markers 10 --chromosome-x --effect 0.5 --permutations 50 --seed 8 \
  --out xfolder --plink xfolder/x >/dev/null
check "the X folder's sexes file is the .fam's sexes, by family" \
  test "$(awk '{ print $1, $5 }' xfolder/x.fam)" = "$(cat xfolder/x_sexes.txt)"
(cd xfolder && "$qtshare" --x-chromosome x_sexes.txt </dev/null >run.out 2>run.err)
check "qtshare --x-chromosome analyses the X folder" grep -q '^Overall' xfolder/result.txt

# The analysis folder holds one run of linked markers: refused before writing.
for bad in "--chromosomes 2" "--chromosomes 2 --chromosome-x"; do
  # shellcheck disable=SC2086
  "$sim" --families 5 --markers 4 $bad --out refused >/dev/null 2>err
  check "'$bad --out' is refused with status 2" test $? = 2 -a ! -e refused
done
check "and the refusal names --plink" grep -q "write them with --plink or --vcf" err

if [ "$have_htslib" = 1 ]; then
  # The VCF and its .fam import as the .bed does; it is valid BGZF.
  "$sim" "${args[@]}" --plink both --vcf both.vcf.gz >/dev/null
  check "--vcf beside --plink shares the .fam" cmp -s both.fam one.fam
  "$import" --vcf both.vcf.gz --fam both.fam --permu 200 --block 4 --out from-vcf >/dev/null 2>&1
  check "import of the VCF equals import of the .bed" same_folders from-vcf from-bed
  "$sim" "${args[@]}" --vcf only.vcf >/dev/null
  check "a plain VCF is the BGZF one decompressed" bash -c "gzip -dc both.vcf.gz | cmp - only.vcf"
  # More than one 32 MB batch of records, on 1 and on 4 threads.
  big=(--families 1000 --offspring 2 --markers 2500 --chromosomes 3 --seed 2)
  OMP_NUM_THREADS=1 "$sim" "${big[@]}" --vcf one-thread.vcf.gz >/dev/null
  OMP_NUM_THREADS=4 "$sim" "${big[@]}" --vcf four-threads.vcf.gz >/dev/null
  check "a large BGZF VCF is the same bytes on 1 and 4 threads" cmp -s one-thread.vcf.gz four-threads.vcf.gz
  "$sim" "${big[@]}" --vcf big.vcf >/dev/null
  check "and decompresses to the plain VCF" bash -c "gzip -dc one-thread.vcf.gz | cmp - big.vcf"
  check "the VCF's own .fam is the same" cmp -s only.fam one.fam
  if command -v tabix >/dev/null; then
    check "tabix indexes the BGZF" tabix -p vcf both.vcf.gz
  fi
  "$sim" --families 5 --markers 4 --vcf study.txt >/dev/null 2>err
  check "a VCF name without .vcf is refused" grep -q "must end in .vcf or .vcf.gz" err
else
  "$sim" --families 5 --markers 4 --vcf study.vcf >/dev/null 2>err
  check "without htslib --vcf is refused naming libhts-dev" grep -q "libhts-dev" err
fi

echo "simulate-files: $failures failed"
[ "$failures" = 0 ]
