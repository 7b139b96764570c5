# Planted Mendelian errors are reported and set to missing; with
# --mendel-fail the import stops instead.
source "$(dirname "$0")/common.bash"

# A3 is T/T at rs2 but his father is C/C; B3 is G/G at rs1, both parents A/A.
cat > fams.ped <<'PED'
F1 A1 0 0 1 -9  A G  C C  G G
F1 A2 0 0 2 -9  A A  C T  G A
F1 A3 A1 A2 1 1.5  A G  T T  G G
F1 A4 A1 A2 2 -0.5  A A  C C  0 0
F2 B1 0 0 1 -9  A A  C T  G A
F2 B2 0 0 2 -9  A A  C C  G A
F2 B3 B1 B2 1 2.25  G G  C T  G A
PED
printf '1 rs1 0 1000\n1 rs2 0 2000\n1 rs3 0 3000\n' > fams.map

printf 'family\tfid\tfather\tmother\toffspring\tmarker\tchrom\tpos\tfather_gt\tmother_gt\toffspring_gt\terror\n' > expected.tsv
printf '1\tF1\tA1\tA2\tA3,A4\trs2\t1\t2000\tC/C\tC/T\tT/T,C/C\tmendelian\n' >> expected.tsv
printf '2\tF2\tB1\tB2\tB3\trs1\t1\t1000\tA/A\tA/A\tG/G\tmendelian\n' >> expected.tsv
# Codes by frequency in the file: rs1 A=0 G=1, rs2 C=0 T=1, rs3 G=0 A=1;
# family 1 is blanked at rs2, family 2 at rs1.
cat > expected.dat <<'DAT'
famid id fatid motid trait rs1_a rs1_b rs2_a rs2_b rs3_a rs3_b
1 1 0 0 -9 0 1 -1 -1 0 0
1 2 0 0 -9 0 0 -1 -1 0 1
1 3 1 2 1.5 0 1 -1 -1 0 0
1 4 1 2 -0.5 0 0 -1 -1 -1 -1
2 5 0 0 -9 -1 -1 0 1 0 1
2 6 0 0 -9 -1 -1 0 0 0 1
2 7 5 6 2.25 -1 -1 0 1 0 1
DAT

run "$import_bin" --file fams --out blanked
[ "$status" = 0 ] && pass || fail "import with errors: exit status $status: $(cat err)"
same_file "the Mendelian error report" expected.tsv blanked/mendel.tsv
same_file "the blanked pedigree data file" expected.dat blanked/pedigree.dat
grep -qx "qtshare-import: 2 Mendelian errors in 2 families (listed in blanked/mendel.tsv); their genotypes at those markers are written as missing" err \
  && pass || fail "no summary of the errors on standard error: $(cat err)"

run "$import_bin" --file fams --out stopped --mendel-fail
[ "$status" = 1 ] && pass || fail "--mendel-fail: exit status $status, expected 1"
[ "$(tail -n 1 err)" = "qtshare-import: 2 Mendelian errors in 2 families (listed in stopped/mendel.tsv); stopping, as --mendel-fail asks" ] \
  && pass || fail "--mendel-fail: last line of standard error: $(tail -n 1 err)"
same_file "--mendel-fail: the report" expected.tsv stopped/mendel.tsv
[ ! -e stopped/parameters ] && [ ! -e stopped/pedigree.dat ] && pass || fail "--mendel-fail wrote an analysis folder"

# Without errors the report is only its header.
head -n 1 expected.tsv > header.tsv
sed -i 's/^F1 A3 A1 A2 1 1.5  A G  T T/F1 A3 A1 A2 1 1.5  A G  C T/; s/^F2 B3 B1 B2 1 2.25  G G/F2 B3 B1 B2 1 2.25  A A/' fams.ped
run "$import_bin" --file fams --out clean --mendel-fail
[ "$status" = 0 ] && pass || fail "consistent families with --mendel-fail: exit status $status: $(cat err)"
same_file "an empty report" header.tsv clean/mendel.tsv
finish
