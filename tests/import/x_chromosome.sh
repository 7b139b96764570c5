# The X chromosome: named X, 23 or chrX; fathers and sons carry one X.  Y
# and MT are left out and counted, the pseudo-autosomal XY is an autosome.
# The X folders get the families on X and x_sexes.txt, and qtshare runs
# them with --x-chromosome.
scripts=$(cd "$(dirname "$0")/../../workflow/scripts" && pwd)
source "$(dirname "$0")/common.bash"

# Worked by hand.  x1: sons have their mother's allele (P3 C from A/C, Q4 A
# from A/A) and daughters their father's (P4 A, Q3 C): read as autosomal,
# P3 and Q4 would be Mendelian errors.  x2: the father P1 is heterozygous, a
# typing error.  x3: the son P3 is G, his mother T/T: a Mendelian error on
# X.  P5 has no sex: on X he is left out.  y1 and m1 are left out.
cat > fams.ped <<'PED'
F1 P1 0 0 1 -9     A G  A A  A C  G G  A A  C C
F1 P2 0 0 2 -9     A A  A C  A A  T T  0 0  C C
F1 P3 P1 P2 1 1.5  A G  C C  A A  G G  A A  C C
F1 P4 P1 P2 2 0.5  A A  A C  A A  G T  0 0  C C
F1 P5 P1 P2 0 -1   A G  A A  A A  G T  0 0  C C
F2 Q1 0 0 1 -9     A A  C C  A A  G G  A A  C C
F2 Q2 0 0 2 -9     A G  A A  A C  G T  0 0  C C
F2 Q3 Q1 Q2 2 2    A G  A C  A C  G G  0 0  C C
F2 Q4 Q1 Q2 1 -0.5 A A  A A  C C  T T  A A  C C
PED
map() { printf '1 a1 0 1000\n%s x1 0 5000\n%s x2 0 6000\n%s x3 0 7000\n%s y1 0 100\n%s m1 0 50\n' "$1" "$1" "$1" "$2" "$3" > fams.map; }

# Codes by the founders' counts: x1 A=0 C=1, x2 (P1 blanked) A=0 C=1, x3 G=0
# T=1.  Family 1 is blanked at x3.
cat > expected.dat <<'DAT'
famid id fatid motid trait x1_a x1_b x2_a x2_b x3_a x3_b
1 1 0 0 -9 0 0 -1 -1 -1 -1
1 2 0 0 -9 0 1 0 0 -1 -1
1 3 1 2 1.5 1 1 0 0 -1 -1
1 4 1 2 0.5 0 1 0 0 -1 -1
2 6 0 0 -9 1 1 0 0 0 0
2 7 0 0 -9 0 0 0 1 0 1
2 8 6 7 2 0 1 0 1 0 0
2 9 6 7 -0.5 0 0 1 1 1 1
DAT
printf '1 1\n1 2\n1 1\n1 2\n2 1\n2 2\n2 2\n2 1\n' > expected.sexes
{
  printf 'family\tfid\tfather\tmother\toffspring\tmarker\tchrom\tpos\tfather_gt\tmother_gt\toffspring_gt\terror\n'
  printf '1\tF1\tP1\tP2\tP3,P4,P5\tx2\tX\t6000\tA/C\tA/A\tA/A,A/A,A/A\theterozygous male P1\n'
  printf '1\tF1\tP1\tP2\tP3,P4,P5\tx3\tX\t7000\tG/G\tT/T\tG/G,G/T,G/T\tmendelian\n'
} > expected.tsv

for names in "X Y MT" "23 24 26" "chrX chrY chrM" "x y m"; do
  set -- $names
  map "$1" "$2" "$3"
  sed -i "s/\tX\t/\t$1\t/" expected.tsv
  run "$import_bin" --file fams --out "run$1" --window 10 --permu 20
  [ "$status" = 0 ] && pass || fail "$names: exit status $status: $(cat err)"
  same_file "$names: the X window's pedigree" expected.dat "run$1/w002/pedigree.dat"
  same_file "$names: the X window's sexes" expected.sexes "run$1/w002/x_sexes.txt"
  same_file "$names: the error report" expected.tsv "run$1/mendel.tsv"
  [ ! -e "run$1/w001/x_sexes.txt" ] && pass || fail "$names: the autosomal window has a sexes file"
  grep -q "6 variants in fams.map, 2 on Y or MT (passed on whole from one parent: no transmission to test) (left out): 4 selected" err && pass ||
    fail "$names: Y and MT not counted: $(cat err)"
  grep -q "2 on Y or MT" "run$1/import.log" && pass || fail "$names: Y and MT not counted in import.log"
  grep -q "X chromosome: 3 variants, analysed by X inheritance (fathers and sons carry one X) in 2 families; left out on X: 1 offspring of unknown sex" err &&
    pass || fail "$names: the X families: $(cat err)"
  grep -q "X chromosome: 1 heterozygous call of males (typing errors: a male has one X) at 1 marker written as missing" err &&
    pass || fail "$names: the heterozygous male: $(cat err)"
  grep -q "^qtshare-import: 1 Mendelian errors (" err && pass || fail "$names: the Mendelian errors: $(cat err)"
  sed -i "s/\t$1\t/\tX\t/" expected.tsv
done

# qtshare analyses the X window as X, and collect says so in the test
# column; a run of it as an autosome is refused.
if [ -n "$qtshare_bin" ]; then
  (cd runX/w002 && "$qtshare_bin" --x-chromosome x_sexes.txt </dev/null >out 2>&1) && grep -q Overall runX/w002/out &&
    pass || fail "qtshare on the X window: $(cat runX/w002/out)"
  grep -qx 'x_chromosome	1' runX/w002/qtshare.log && pass || fail "qtshare.log does not say X: $(cat runX/w002/qtshare.log)"
  run "$import_bin" collect --out x runX/w002
  [ "$status" = 0 ] && [ "$(awk -F'\t' 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "TEST") t = i; next } { print $t }' x.snps.tsv | sort -u)" = "one-sided+X" ] && pass ||
    fail "collect: the test of the X window: exit $status: $(cat err; head -3 x.snps.tsv)"
  # The record holds the sexes file as an input: one edited since the run
  # (a son made a daughter), or removed, leaves a result that its record
  # does not describe; put back, the result is collected again.
  [ "$(awk -F'\t' '$1 == "sexes_file" { f = $2 } $1 == "sexes_sha256" { s = $2 } END { print f, s }' runX/w002/.qtshare.record)" = \
    "x_sexes.txt $(sha256sum < runX/w002/x_sexes.txt | cut -d' ' -f1)" ] && pass ||
    fail "the record of an X run names no sexes file: $(cat runX/w002/.qtshare.record)"
  cp runX/w002/x_sexes.txt sexes.kept
  sed -i '3s/ 1$/ 2/' runX/w002/x_sexes.txt
  run "$import_bin" collect --out x2 runX/w002
  [ "$status" = 1 ] && [ "$(cat err)" = "qtshare-import: runX/w002/x_sexes.txt: changed since the run that made result.txt (its checksum is not the one in .qtshare.record): run qtshare in runX/w002 again" ] &&
    [ ! -e x2.snps.tsv ] && pass || fail "collect: sexes edited after the run: exit $status: $(cat err)"
  rm runX/w002/x_sexes.txt
  run "$import_bin" collect --out x2 runX/w002
  [ "$status" = 1 ] && [ "$(cat err)" = "qtshare-import: runX/w002/x_sexes.txt: recorded with the result in .qtshare.record, but it cannot be read: No such file or directory: run qtshare in runX/w002 again" ] &&
    pass || fail "collect: sexes removed after the run: exit $status: $(cat err)"
  cp sexes.kept runX/w002/x_sexes.txt
  run "$import_bin" collect --out x2 runX/w002
  [ "$status" = 0 ] && cmp -s x.snps.tsv x2.snps.tsv && pass || fail "collect: sexes put back: exit $status: $(cat err)"
  # The workflow's window job passes the sexes file of an X window.
  rm -f runX/w002/qtshare.log runX/w002/result.txt runX/w002/.qtshare.record runX/w002/out
  bash "$scripts/run_window.sh" "$qtshare_bin" runX jobs logs 1 runs.log 2 2 >/dev/null &&
    grep -qx 'x_chromosome	1' jobs/w002/qtshare.log && pass || fail "run_window.sh on the X window: $(cat jobs/w002/*.txt 2>&1)"
  # An X window that lost only its sexes (a scratch purge) is imported again
  # before it runs: without them it would run as an autosome.
  map X Y MT
  rm runX/w002/x_sexes.txt
  bash "$scripts/restore_windows.sh" "$import_bin" runX 1 runs.log 1 2 --file fams --window 10 --permu 20 2>restore.err &&
    cmp -s expected.sexes runX/w002/x_sexes.txt && [ "$(grep 'imported again' runs.log)" = "w002 imported again" ] && pass ||
    fail "restore_windows.sh on the X window: $(cat restore.err runs.log)"
  cp -r runX/w002 plain && rm -f plain/qtshare.log plain/result.txt plain/.qtshare.record
  # The sons untyped, so that the autosomal run finds no typing error.
  sed -i 's/^\(1 3 1 2 1.5\).*/\1 -1 -1 -1 -1 -1 -1/; s/^\(2 9 6 7 -0.5\).*/\1 -1 -1 -1 -1 -1 -1/' plain/pedigree.dat
  (cd plain && "$qtshare_bin" </dev/null >out 2>&1)
  run "$import_bin" collect --out p plain
  [ "$status" = 1 ] && grep -q 'plain: the markers lie on X (x_sexes.txt), but qtshare ran without --x-chromosome' err &&
    pass || fail "collect: an X window run as an autosome: exit $status: $(cat err; cat plain/out)"
fi

# The pseudo-autosomal region is an autosome: read so, the sons of x1 are
# Mendelian errors (P3 at x1 first, by diploid inheritance).
map XY Y MT
run "$import_bin" --file fams --out par --permu 20 --window 10
[ "$status" = 0 ] && pass || fail "XY: exit status $status: $(cat err)"
[ ! -e par/x_sexes.txt ] && pass || fail "XY was read as X"
grep -q 'X chromosome' err && fail "XY was read as X: $(cat err)" || pass
[ "$(tail -n +2 par/mendel.tsv | cut -f1,6 | head -1)" = "$(printf '1\tx1')" ] && pass || fail "XY: $(cat par/mendel.tsv)"

# A parent of unknown sex cannot be analysed on X.
map X Y MT
sed 's/^F1 P1 0 0 1/F1 P1 0 0 0/' fams.ped > nosex.ped && cp fams.map nosex.map
run "$import_bin" --file nosex --out nosex --window 10
[ "$status" = 1 ] && grep -q 'nosex.ped: individual "P1" of family "F1" is a father whose sex is not known (sex 0)' err &&
  pass || fail "a father of unknown sex: exit $status: $(cat err)"

# A "male" heterozygous at most X markers is no male: refused, named and
# counted, never blanked.
{
  printf 'F1 P1 0 0 1 -9     A C  A C  A C  A C  A C  A C\n'
  printf 'F1 P2 0 0 2 -9     A A  A A  A A  A A  A A  A A\n'
  printf 'F1 P3 P1 P2 2 1.5  A A  A C  A A  A C  A A  A C\n'
  printf 'F1 P4 P1 P2 2 0.5  A C  A A  A C  A A  A C  A A\n'
} > sexed.ped
for k in 1 2 3 4 5 6; do printf 'X s%d 0 %d000\n' "$k" "$k"; done > sexed.map
run "$import_bin" --file sexed --out sexed
[ "$status" = 1 ] && grep -q 'sexed.ped: 1 person coded male is heterozygous at many X markers, which one X cannot be: individual "P1" of family "F1" (6 of the 6 X markers); correct the sex codes' err &&
  pass || fail "a heterozygous 'male': exit $status: $(cat err)"

# The misalignment check is taken per chromosome: 12 families with an error
# each at the one X marker (100 % there) and 300 clean autosomal markers
# (0.3 % over all) stop the import, naming X.
{
  for f in $(seq 12); do
    auto=$(for k in $(seq 300); do printf ' A C'; done)
    kid=$(for k in $(seq 300); do printf ' A A'; done)
    printf 'F%d D%d 0 0 1 -9%s  A A\n' "$f" "$f" "$auto" 
    printf 'F%d M%d 0 0 2 -9%s  A A\n' "$f" "$f" "$kid"
    printf 'F%d C%d D%d M%d 1 %d%s  C C\n' "$f" "$f" "$f" "$f" "$f" "$kid"
  done
} > burst.ped
{ for k in $(seq 300); do printf '1 a%d 0 %d\n' "$k" "$((k * 1000))"; done; printf 'X xb 0 1000\n'; } > burst.map
run "$import_bin" --file burst --out burst --window 400
[ "$status" = 1 ] && grep -q '12 Mendelian errors on chromosome X in 12 families (listed in burst/mendel.tsv): 100.00 % of its family-marker pairs, above --max-mendel-rate 0.05' err &&
  pass || fail "an error burst on X: exit $status: $(cat err)"
finish
