# --covar: the offspring traits become the residuals of their least-squares
# fit on an intercept and the chosen covariates (PLINK's --covar layout);
# a design that is not of full rank is refused.
source "$(dirname "$0")/common.bash"
need_eigen

cat > t.ped <<'PED'
F1 f1 0 0 1 -9 A C A A
F1 m1 0 0 2 -9 A A A G
F1 k1 f1 m1 1 1 A C A G
F1 k2 f1 m1 2 2 A A A A
F2 f2 0 0 1 -9 C C A G
F2 m2 0 0 2 -9 A C G G
F2 k3 f2 m2 1 4 C C G G
F2 k4 f2 m2 2 7 A C A G
PED
printf '1 s1 0 100\n1 s2 0 200\n' > t.map
offspring_traits() { awk 'NR > 1 && $3 != 0 { printf "%s ", $5 }' "$1/pedigree.dat"; }

# By hand: x = 0 1 2 3, y = 1 2 4 7; slope 10/5 = 2, intercept 3.5 - 2 * 1.5
# = 0.5; residuals 0.5 -0.5 -0.5 0.5.  "twice" is 2x, "flat" is constant.
cat > cov.txt <<'COV'
FID IID age twice flat other
F1 k1 0 0 5 1
F1 k2 1 2 5 0
F2 k3 2 4 5 0
F2 k4 3 6 5 1
F9 nobody 1 1 1 1
F1 f1 40 80 5 1
COV
run "$import_bin" --file t --covar cov.txt --covar-name age --out age
[ "$status" = 0 ] && pass || fail "--covar-name age: status $status: $(cat err)"
[ "$(offspring_traits age)" = "0.5 -0.5 -0.5 0.5 " ] && pass || fail "residuals on age: $(offspring_traits age)"
grep -qx "qtshare-import: covariates from cov.txt: age; 1 line names no one in the pedigree" err && pass || fail "covariate log: $(cat err)"
run "$import_bin" --file t --covar cov.txt --covar-number 1 --out age-by-number
same_file "--covar-number 1 is --covar-name age" age/pedigree.dat age-by-number/pedigree.dat
# The parents' own trait fields are not adjusted (qtshare does not read them).
[ "$(awk 'NR == 2 { print $5 }' age/pedigree.dat)" = "-9" ] && pass || fail "a parent's trait changed"

# refuses WHAT ARGS...: exit status 1 with this message
refuses() {
  local want=$1
  shift
  run "$import_bin" --file t "$@"
  [ "$status" = 1 ] && [ "$(cat err)" = "$want" ] && pass || fail "$*: status $status: $(cat err)"
}
refuses "qtshare-import: --covar: the covariates (age, twice) and the intercept are not linearly independent over the 4 offspring (rank 2 of 3 columns): leave out a constant covariate or one that the others determine" \
  --covar cov.txt --covar-name age,twice --out x1
refuses "qtshare-import: --covar: the covariates (flat) and the intercept are not linearly independent over the 4 offspring (rank 1 of 2 columns): leave out a constant covariate or one that the others determine" \
  --covar cov.txt --covar-name flat --out x2
refuses "qtshare-import: cov.txt:1: expected a covariate column named \"height\", found none" --covar cov.txt --covar-name height --out x3
refuses "qtshare-import: --covar: the covariates (age, twice, flat, other) and the intercept are not linearly independent over the 4 offspring (rank 3 of 5 columns): leave out a constant covariate or one that the others determine" \
  --covar cov.txt --out x4

printf 'F1 k1 0\nF1 k2 1\n' > nohead.txt
refuses "qtshare-import: nohead.txt:1: expected a header line \"FID IID name...\" to find the covariates by name, found none" --covar nohead.txt --covar-name age --out x5
refuses "qtshare-import: nohead.txt:1: expected a covariate column 2, found only 1 covariate columns" --covar nohead.txt --covar-number 2 --out x6
printf 'F1 k1 0\nF1 k2 1 5\n' > ragged.txt
refuses "qtshare-import: ragged.txt:2: expected 3 fields (as on line 1), found 4" --covar ragged.txt --out x7
printf 'F1 k1 0\nF1 k1 1\n' > twice.txt
refuses "qtshare-import: twice.txt:2: expected each individual once, found family \"F1\" individual \"k1\" again" --covar twice.txt --out x8
printf 'F1 k1 young\n' > word.txt
refuses "qtshare-import: word.txt:1: expected a covariate value (a number, or -9 or NA for none), found \"young\"" --covar word.txt --out x9
# Values whose squares overflow would pass for a rank-deficient design.
printf 'F1 k1 0\nF1 k2 1e200\nF2 k3 2\nF2 k4 3\n' > huge.txt
refuses "qtshare-import: --covar: the covariate C1 cannot be fitted in finite arithmetic (its largest value is 1e+200): rescale it" --covar huge.txt --out x10

# An offspring without a covariate value is left out and counted; so is one
# the file does not list.
sed -i 's/^F2 k4 3 6 5 1$/F2 k4 NA 6 5 1/' cov.txt
run "$import_bin" --file t --covar cov.txt --covar-name age-twice --out missing
[ "$status" = 1 ] && grep -q "rank 2 of 3 columns" err && pass || fail "the range age-twice: $(cat err)"
run "$import_bin" --file t --covar cov.txt --covar-name other,age --out missing
[ "$status" = 0 ] && grep -q "left out: 0 offspring without a trait, 0 with only one known parent, 0 without genotypes, 1 without covariate values" err &&
  pass || fail "an offspring without a covariate value: $(cat err)"
finish
