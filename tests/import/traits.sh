# The trait as PLINK users code it: -9 and NA missing (or the value of
# --missing-phenotype), 0 missing in a 1/2 (case/control) column, a constant
# trait refused, a two-valued one warned about; offspring without a trait
# left out and counted.
source "$(dirname "$0")/common.bash"

# Two families of two offspring; T1..T4 are the offspring's traits.
cat > base.ped <<'PED'
F1 f1 0 0 1 -9 A C A A
F1 m1 0 0 2 -9 A A A G
F1 k1 f1 m1 1 T1 A C A G
F1 k2 f1 m1 2 T2 A A A A
F2 f2 0 0 1 -9 C C A G
F2 m2 0 0 2 -9 A C G G
F2 k3 f2 m2 1 T3 C C G G
F2 k4 f2 m2 2 T4 A C A G
PED
printf '1 s1 0 100\n1 s2 0 200\n' > t.map
# traits T1 T2 T3 T4 > t.ped
traits() { sed "s/ T1 / $1 /; s/ T2 / $2 /; s/ T3 / $3 /; s/ T4 / $4 /" base.ped > t.ped; }
# offspring_traits DIR: the trait fields of DIR's offspring lines
offspring_traits() { awk 'NR > 1 && $3 != 0 { printf "%s ", $5 }' "$1/pedigree.dat"; }

traits 1 2 2 0
run "$import_bin" --file t --out cc
[ "$status" = 0 ] && pass || fail "1/2 coding: status $status: $(cat err)"
[ "$(offspring_traits cc)" = "1 2 2 " ] && pass || fail "1/2 coding: the 0 is not missing: $(offspring_traits cc)"
grep -qx "qtshare-import: the trait is coded 1/2 (case/control): 1 value of 0 taken as missing, as PLINK does" err &&
  pass || fail "1/2 coding: no word of the 0: $(cat err)"
grep -qx "qtshare-import: warning: the trait takes only two values (1 and 2) among the 3 offspring: it looks case/control coded, and qtshare tests a quantitative trait" err &&
  pass || fail "no case/control warning: $(cat err)"
grep -q "left out: 1 offspring without a trait" err && pass || fail "the offspring without a trait is not counted: $(cat err)"
grep -q "^warning: the trait takes only two values" cc/import.log && pass || fail "the warning is not in the log"

# A 0 among other values is a value.
traits 1 2 0 0.5
run "$import_bin" --file t --out zero
[ "$(offspring_traits zero)" = "1 2 0 0.5 " ] && pass || fail "0 in a quantitative trait: $(offspring_traits zero) $(cat err)"

traits -9 NA 1.5 2.5
run "$import_bin" --file t --out default-missing
[ "$(offspring_traits default-missing)" = "1.5 2.5 " ] && pass || fail "-9 and NA: $(offspring_traits default-missing)"
traits 0.5 0 1.7 -9
run "$import_bin" --file t --missing-phenotype 0 --out missing-0
[ "$(offspring_traits missing-0)" = "0.5 1.7 -9 " ] && pass || fail "--missing-phenotype 0: $(offspring_traits missing-0) $(cat err)"
run "$import_bin" --file t --missing-phenotype x --out bad
[ "$status" = 2 ] && [ "$(head -n 1 err)" = 'qtshare-import: --missing-phenotype: expected a number, found "x"' ] &&
  pass || fail "--missing-phenotype x: $status $(cat err)"

# A constant trait, centred on its mean, weighs every family by 0.
traits 3 3 3.0 NA
run "$import_bin" --file t --out constant
[ "$status" = 1 ] && [ "$(cat err)" = "qtshare-import: the trait is 3 for all 3 offspring written: a constant trait cannot be tested (choose another with --pheno, or check --missing-phenotype)" ] &&
  pass || fail "a constant trait: status $status: $(cat err)"
[ ! -e constant/pedigree.dat ] && pass || fail "a constant trait wrote a folder"
run "$import_bin" --file t --indicator 1 --out uncentred
[ "$status" = 0 ] && pass || fail "a constant trait, not centred: status $status: $(cat err)"
finish
