#!/usr/bin/env bash
# Runs on the X chromosome (--x-chromosome SEXES): a father's one X counted
# once in the estimation, sons matched against their mothers only, and only
# the mothers' transmissions in the test.
#   x_chromosome.sh QTSHARE FIXTURES
set -u
bin=$(readlink -f "$1")
fixtures=$(readlink -f "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# parameters for one marker of two alleles, estimation only, N member lines.
one_marker() {
  cat <<PAR
Parameters
Analysis type (2 = association test, 1 = estimation only):
1
Pedigree data file and output file:
ped.dat result.txt
Indicator (0 = centre the trait on its mean):
0
Number of markers:
1
Marker positions (bp), 1 per marker:
1000
Number of alleles at each marker:
2
Number of permutations:
10
Number of individuals in the pedigree file:
$1
Haplotype estimation
Markers per block:
1
Merge rare haplotypes (1 = yes):
0
PAR
}

# Worked by hand.  Family 1: father 0, mother 0/1, a son 1 (from his mother)
# and a daughter 0/1; family 2: father 1, mother 0/0, a daughter and a son 0.
# The son of family 1 is no typing error on X (on an autosome he is).  One
# configuration each: (0 | 1 0) and (1 | 0 0); counting the father once, the
# allele counts are 0: 2 + 2 = 4 and 1: 1 + 1 = 2 over 3 chromosomes a
# family, 4/6 and 2/6 (counted twice, as on an autosome, 5/8 and 3/8).
mkdir "$work/counted-once" && cd "$work/counted-once" || exit 1
one_marker 8 >parameters
cat >ped.dat <<PED
famid id fatid motid trait m1_a m1_b
1 1 0 0 0 0 0
1 2 0 0 0 0 1
1 3 1 2 1.5 1 1
1 4 1 2 0.5 0 1
2 5 0 0 0 1 1
2 6 0 0 0 0 0
2 7 5 6 2.0 0 1
2 8 5 6 1.0 0 0
PED
printf '1 1\n1 2\n1 1\n1 2\n2 1\n2 2\n2 2\n2 1\n' >sexes.txt
"$bin" </dev/null >stdout 2>&1
grep -q 'typing error in 1th family' stdout || fail "on an autosome the son of family 1 should be a typing error"
"$bin" --x-chromosome sexes.txt </dev/null >stdout 2>&1 || fail "the X run failed: $(cat stdout)"
cat >expected <<OUT
No. of total haplotypes:
 2
Haplotype No.    frequency
           1  0   0.666667
           2  1   0.333333
Then following are the family No. and the number of compatable haplotype groups;
 Next line: the haplotype numbers of father and mother in each compatable group
1 1
   1    1    2    1
2 1
   2    2    1    1
OUT
diff expected result.txt || fail "counted once: the haplotype table differs"
echo "ok: a father's X is counted once, a son's allele comes from his mother"

# An untyped father: (0 | 1 0) and (1 | 1 0), weights p0 * 2 p1 p0 and
# p1 * 2 p1 p0.  The EM, computed step by step apart from the program (start
# 1/2, stop when the log-likelihood moves by less than 0.001), stops after 4
# iterations at 0.599923 and 0.400077 (the fixed point is 3/5).
mkdir "$work/untyped-father" && cd "$work/untyped-father" || exit 1
one_marker 7 >parameters
cat >ped.dat <<PED
famid id fatid motid trait m1_a m1_b
1 1 0 0 0 -1 -1
1 2 0 0 0 0 1
1 3 1 2 1.5 1 1
1 4 1 2 0.5 0 1
2 5 0 0 0 1 1
2 6 0 0 0 0 0
2 7 5 6 2.0 0 1
PED
printf '1 1\n1 2\n1 1\n1 2\n2 1\n2 2\n2 2\n' >sexes.txt
"$bin" --x-chromosome sexes.txt </dev/null >stdout 2>&1 || fail "the X run failed: $(cat stdout)"
cat >expected <<OUT
No. of total haplotypes:
 2
Haplotype No.    frequency
           1  0   0.599923
           2  1   0.400077
Then following are the family No. and the number of compatable haplotype groups;
 Next line: the haplotype numbers of father and mother in each compatable group
1 2
   1    1    2    1
   2    2    2    1
2 1
   2    2    1    1
OUT
diff expected result.txt || fail "untyped father: the haplotype table differs"
echo "ok: an untyped father carries one allele, weighted once"

# The test on X against the autosomal program on the same families with
# every son written as (his father's allele, his own): fathers are
# homozygous there, so their contrast is 0 and only the mothers' enters, as
# on X; the families are fully typed and their phase is settled, so the
# p-values must agree to the digit.
mkdir "$work/test" && cd "$work/test" || exit 1
cp "$fixtures"/parameters "$fixtures"/x_sexes.txt . && cp "$fixtures"/x.dat ped.dat
"$bin" --x-chromosome x_sexes.txt </dev/null >x.out 2>&1 || fail "the X test run failed: $(cat x.out)"
cp "$fixtures"/recoded.dat ped.dat
"$bin" </dev/null >auto.out 2>&1 || fail "the recoded autosomal run failed: $(cat auto.out)"
grep -q 'Overall' x.out || fail "the X run printed no p-values"
diff <(grep 'marker\|Overall' x.out) <(grep 'marker\|Overall' auto.out) ||
  fail "the X test differs from the recoded autosomal run"
echo "ok: on X only the mothers' transmissions are tested"

# Refusals: each sexes file or genotype below is refused with its message.
mkdir "$work/refusals" && cd "$work/refusals" || exit 1
one_marker 7 >parameters
good_ped() {
  printf 'h\n1 1 0 0 0 0 0\n1 2 0 0 0 0 1\n1 3 1 2 1.5 1 1\n1 4 1 2 0.5 0 1\n2 5 0 0 0 1 1\n2 6 0 0 0 0 0\n2 7 5 6 2.0 0 1\n'
}
while IFS='|' read -r name sexes ped_sed message; do
  [ -z "$name" ] && continue
  good_ped | sed "$ped_sed" >ped.dat
  printf "$sexes" >sexes.txt
  "$bin" --x-chromosome sexes.txt </dev/null >stdout 2>stderr && fail "$name: accepted"
  grep -qF -- "$message" stderr || fail "$name: expected '$message', found: $(cat stderr)"
done <<'CASES'
too few lines|1 1\n1 2\n1 1\n1 2\n2 1\n2 2\n|s/x/x/|expected 7 lines, one per member line of ped.dat, found 6
a father coded female|1 2\n1 2\n1 1\n1 2\n2 1\n2 2\n2 2\n|s/x/x/|the father of family 1: sex 1
a mother coded male|1 1\n1 2\n1 1\n1 2\n2 1\n2 1\n2 2\n|s/x/x/|the mother of family 2: sex 2
sex 0|1 1\n1 2\n1 0\n1 2\n2 1\n2 2\n2 2\n|s/x/x/|sexes.txt:3: expected the sex: 1 (male) or 2 (female), found "0"
families cut elsewhere|1 1\n1 2\n1 1\n2 2\n2 1\n2 2\n2 2\n|s/x/x/|sexes.txt:4: expected family 1 of ped.dat on 4 lines in a row
a heterozygous father|1 1\n1 2\n1 1\n1 2\n2 1\n2 2\n2 2\n|s/^2 5 0 0 0 1 1/2 5 0 0 0 0 1/|family 2: the father is heterozygous (0 1) at marker 1
a heterozygous son|1 1\n1 2\n1 1\n1 2\n2 1\n2 2\n2 2\n|s/^1 3 1 2 1.5 1 1/1 3 1 2 1.5 0 1/|family 1: offspring 1 (a son) is heterozygous (0 1) at marker 1
CASES
"$bin" --x-chromosome missing.txt </dev/null >stdout 2>stderr && fail "a missing sexes file: accepted"
grep -qF 'cannot open the sexes file missing.txt' stderr || fail "a missing sexes file: $(cat stderr)"
echo "ok: sexes files that do not fit the pedigree and heterozygous males are refused"
