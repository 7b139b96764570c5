# A three-generation pedigree with a parent who has no line of their own,
# an offspring with one unknown parent and a family with no phenotyped
# offspring, through to the pedigree data file (worked out by hand).
source "$(dirname "$0")/common.bash"

cat > gen.ped <<'PED'
P G1 0 0 1 -9  A C
P G2 0 0 2 -9  A A
P F G1 G2 1 0.7  A C
P U G1 G2 2 -9  A A
P M 0 0 2 -9  C C
P K1 F M 1 1.2  C C
P K2 F M 2 NA  A C
P K3 F X 1 0.3  A C
P K4 F 0 2 0.9  A C
Q Q1 0 0 1 -9  A A
Q Q2 0 0 2 -9  A C
Q Q3 Q1 Q2 1 -9  A C
PED
echo '1 r1 0 500' > gen.map

# A (13 copies) is 0, C (11) is 1.  F is the child of family 1 and the
# father of families 2 and 3, with his own trait; X has no line: id 0 and
# both alleles missing.  K2 and Q3 have no trait, K4 no mother.
cat > expected.dat <<'DAT'
famid id fatid motid trait r1_a r1_b
1 1 0 0 -9 0 1
1 2 0 0 -9 0 0
1 3 1 2 0.7 0 1
2 3 0 0 0.7 0 1
2 5 0 0 -9 1 1
2 6 3 5 1.2 1 1
3 3 0 0 0.7 0 1
3 0 0 0 -9 -1 -1
3 8 3 0 0.3 0 1
DAT
printf 'family\tfid\tfather\tmother\toffspring\n1\tP\tG1\tG2\tF\n2\tP\tF\tM\tK1\n3\tP\tF\tX\tK3\n' > expected.tsv

run "$import_bin" --file gen --out out
[ "$status" = 0 ] && pass || fail "exit status $status: $(cat err)"
same_file "pedigree.dat" expected.dat out/pedigree.dat
same_file "families.tsv" expected.tsv out/families.tsv
grep -qx "qtshare-import: 3 nuclear families with 3 phenotyped offspring; left out: 3 offspring without a trait, 1 with only one known parent, 0 without genotypes" err \
  && pass || fail "the family counts: $(cat err)"
grep -qx "qtshare-import: parents written with all alleles missing: 1 not in the pedigree, 0 without genotypes" err \
  && pass || fail "the missing parents: $(cat err)"
finish
