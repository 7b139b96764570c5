# The collector reads finished runs into a table per SNP and a table per
# window, and refuses runs that have not finished.  The output files are
# written here by hand in the layout qtshare appends to its haplotype table,
# and every expected value is worked out by hand below.
source "$(dirname "$0")/common.bash"
need_htslib

# Five markers on chr1 and two on chr2 (positions start again on chr2).
{
  printf '##fileformat=VCFv4.2\n##contig=<ID=chr1>\n##contig=<ID=chr2>\n'
  printf '##FORMAT=<ID=GT,Number=1,Type=String,Description="Genotype">\n'
  printf '#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tf\tm\tk1\tk2\n'
  for i in 1 2 3 4 5; do printf 'chr1\t%d00\tr%d\tA\tC\t.\tPASS\t.\tGT\t0/1\t0/0\t0/1\t0/0\n' "$i" "$i"; done
  for i in 1 2; do printf 'chr2\t%d00\ts%d\tA\tC\t.\tPASS\t.\tGT\t0/1\t0/0\t0/1\t0/0\n' "$i" "$i"; done
} > sel.vcf
printf 'F f 0 0 1 -9\nF m 0 0 2 -9\nF k1 f m 1 0.5\nF k2 f m 2 0.25\n' > sel.fam
# Cores of at most 2 with flanks of 1: chr1's 5 markers are cores 1-2, 3-4, 5
# in windows 1-3, 2-5, 4-5; chr2's are one window.
run "$import_bin" --vcf sel.vcf --fam sel.fam --out win --window 2 --flank 1 --permu 400
[ "$status" = 0 ] && pass || fail "import: $(cat err)"

# report DIR OVERALL P...: a finished run's output file
report() {
  local dir=$1 overall=$2 m=0
  shift 2
  { printf 'haplotype table\n1 0.5\n\n\nThe pvalues of the tests\n\n'
    for p in "$@"; do m=$((m + 1)); printf '%dth marker  %s\n' "$m" "$p"; done
    printf 'Overall     %s\n' "$overall"; } > "$dir/result.txt"
}
report win/w001 0.375000 0.250000 0.000000 0.500000
report win/w002 0.080000 0.900000 0.100000 0.100000 0.040000
report win/w003 0.600000 0.300000 1.000000
report win/w004 0.000000 0.000000 0.000000
# Window 2 ran the two-sided test and stopped after 100 of its 400 permutations;
# window 4's log says what a missing log means.
printf 'version\t0.1.0\ncommand\tqtshare --two-sided --adaptive 8\ntest\ttwo-sided\nadaptive\t8\npermutations\t100\npermu\t400\n' > win/w002/qtshare.log
printf 'version\t0.1.0\ncommand\tqtshare --two-sided\ntest\tone-sided\nadaptive\t0\npermutations\t400\npermu\t400\n' > win/w004/qtshare.log

# Window 2 also ran the allele test with --marker-stats: its 4 markers (r2 to r5)
# carry signed statistics, informative families and the code of the allele
# counted (1 where there is a statistic, NA where it is 0); its log has
# diagnostics and a key the collector does not know, which it passes over.
# Window 4's file is of a run without the allele test from before qtshare
# named the allele: no allele column, whose allele is then NA.
printf 'marker\tsharing_statistic\tallele_statistic\tinformative_families\tsharing_p\tallele_p\tallele\n1\t0.5\t0.1\t2\t0.4\t0.9\t1\n2\t-1.25\t0.75\t1\t0.1\t0.2\t1\n3\t2\t-3e-05\t2\t0.05\t0.5\t1\n4\t0\t0\t0\t1\t1\tNA\n' > win/w002/marker_stats.tsv
printf 'marker\tsharing_statistic\tallele_statistic\tinformative_families\tsharing_p\tallele_p\n1\t0.25\tNA\t1\t0.5\tNA\n2\t-0.5\tNA\t2\t1\tNA\n' > win/w004/marker_stats.tsv
printf 'allele_test\t1\nhaplotypes\t3\nfounder_chromosomes\t4\nphase_confident\t0.5000\nphase_warning\t1\nlater_key\tx\n' >> win/w002/qtshare.log
for w in 1 3 4; do write_record win/w00$w; done
write_record win/w002 two-sided 8 100

# p in one format (%.6g): 0.250000 -> 0.25; p 0 -> 1/400 = 0.0025 and "<", its se 0;
# p 1 has se 0; otherwise se = sqrt(p(1-p)/n): 0.25 of 400 -> 0.0216506, 0.1 of
# 100 -> 0.03, overall 0.375 of 400 -> 0.0242061, 0.08 of 100 -> 0.0271293,
# 0.6 of 400 -> 0.0244949.  Window 2's flank markers r2 (0.9) and r5 (0.04)
# are not its SNPs; r3 and r4 tie at its smallest p, r3 comes first.  The
# founders f (0/1) and m (0/0) carry 3 A and 1 C at every marker: A is code 0
# (A2, 0.75), C is A1 (0.25), and allele code 1 is named C in ALLELE.  Without
# marker_stats.tsv or log keys: NA.
cat > snps.expected <<'TSV'
CHR	BP	SNP	A1	A2	A1_FREQ	A2_FREQ	STAT	DIRECTION	ALLELE_STAT	NFAM	P	P_BOUND	SE	PERMUTATIONS	TEST	WINDOW	ALLELE
chr1	100	r1	C	A	0.2500	0.7500	NA	NA	NA	NA	0.25	=	0.0217	400	one-sided	1	NA
chr1	200	r2	C	A	0.2500	0.7500	NA	NA	NA	NA	0.0025	<	0	400	one-sided	1	NA
chr1	300	r3	C	A	0.2500	0.7500	-1.25	-	0.75	1	0.1	=	0.03	100	two-sided+allele	2	C
chr1	400	r4	C	A	0.2500	0.7500	2	+	-3e-05	2	0.1	=	0.03	100	two-sided+allele	2	C
chr1	500	r5	C	A	0.2500	0.7500	NA	NA	NA	NA	1	=	0	400	one-sided	3	NA
chr2	100	s1	C	A	0.2500	0.7500	0.25	+	NA	1	0.0025	<	0	400	one-sided	4	NA
chr2	200	s2	C	A	0.2500	0.7500	-0.5	-	NA	2	0.0025	<	0	400	one-sided	4	NA
TSV
cat > windows.expected <<'TSV'
WINDOW	CHR	FIRST_BP	LAST_BP	MARKERS	CORE_MARKERS	P	P_BOUND	SE	PERMUTATIONS	MIN_P	MIN_P_BOUND	MIN_P_SNP	TEST	HAPLOTYPES	FOUNDER_CHROMOSOMES	PHASE_CONFIDENT	PHASE_WARNING
1	chr1	100	300	3	2	0.375	=	0.0242	400	0.0025	<	r2	one-sided	NA	NA	NA	NA
2	chr1	200	500	4	2	0.08	=	0.0271	100	0.1	=	r3	two-sided+allele	3	4	0.5000	1
3	chr1	400	500	2	1	0.6	=	0.0245	400	1	=	r5	one-sided	NA	NA	NA	NA
4	chr2	100	200	2	2	0.0025	<	0	400	0.0025	<	s1	one-sided	NA	NA	NA	NA
TSV
bonferroni="genome-wide correction: Bonferroni over windows on each window's overall P: significant below 0.05 / 4 windows = 0.0125"
# tables PREFIX WHAT: both tables match the expected ones, header row first;
# the notes are in the collect log.
tables() {
  local t
  for t in snps windows; do
    same_file "$2: $t.tsv" "$t.expected" "$1$t.tsv"
  done
  grep -qxF "$bonferroni" "$1collect.log" && pass || fail "$2: collect.log states the genome-wide correction: $(cat "$1collect.log")"
  grep -q '^P_BOUND: "=" for P as qtshare printed it; "<" where qtshare printed 0: the p-value is below P' "$1collect.log" &&
    pass || fail "$2: collect.log explains P_BOUND"
}
for manifest in win/manifest.tsv win; do
  run "$import_bin" collect --out collected "$manifest"
  [ "$status" = 0 ] && pass || fail "collect $manifest: $(cat err)"
  tables collected. "collect $manifest"
done
# A window run with --core-markers writes NA for its flanks (r2 and r5 in
# window 2): the same tables.  Collected on its own, such a folder reports
# the markers it tested; a window whose core was not tested is refused.
cp -r win wincore
report wincore/w002 0.080000 NA 0.100000 0.100000 NA
write_record wincore/w002 two-sided 8 100
run "$import_bin" collect --out collected-core wincore
[ "$status" = 0 ] && pass || fail "collect, flanks untested: $(cat err)"
tables collected-core. "collect, flanks untested"
run "$import_bin" collect --out alone wincore/w002
[ "$status" = 0 ] && [ "$(tail -n +2 alone.snps.tsv | cut -f3 | tr '\n' ' ')" = "r3 r4 " ] &&
  [ "$(tail -n +2 alone.windows.tsv | cut -f5,6)" = "$(printf '4\t2')" ] && pass ||
  fail "collect of a folder run with --core-markers: status $status, $(cat err), $(cat alone.snps.tsv)"
report wincore/w002 0.080000 NA NA 0.100000 NA
write_record wincore/w002 two-sided 8 100
run "$import_bin" collect --out refused wincore
[ "$status" = 1 ] && [ "$(cat err)" = "qtshare-import: wincore/w002: marker 2 (r3) lies in the window's core but was not tested (p-value NA): run qtshare there again with --core-markers 2-3 or without it" ] &&
  [ ! -e refused.snps.tsv ] && pass || fail "an untested core marker: status $status, $(cat err)"

mkdir tables
run "$import_bin" collect win --out tables
tables tables/ "collect --out FOLDER"
run "$import_bin" collect win --out new/tables/
tables new/tables/ "collect --out NEW/FOLDER/"
# Tables that cannot be written (files limited to 512 bytes, as on a full
# disk) leave none of the folders that collect made for them.
(trap '' XFSZ; ulimit -f 1; "$import_bin" collect win --out made/for/tables/ >/dev/null 2>err)
status=$?
[ "$status" = 1 ] && grep -q "File too large" err && [ ! -e made ] && pass ||
  fail "unwritable tables: status $status, $(cat err), left $(find made 2>/dev/null | tr '\n' ' ')"

# The indexed per-SNP table: the same rows, "#" before the header, and a
# region query returns that region's rows.
if [ "${QTSHARE_IMPORT_HTSLIB:-1}" = 1 ] && command -v tabix >/dev/null; then
  { printf '#'; cat snps.expected; } > indexed.expected
  gzip -dc tables/snps.tsv.gz > indexed.body 2>/dev/null
  same_file "snps.tsv.gz holds the table" indexed.expected indexed.body
  [ -s tables/snps.tsv.gz.tbi ] && pass || fail "no snps.tsv.gz.tbi"
  tabix tables/snps.tsv.gz chr1:200-400 > region.body 2>err
  sed -n '3,5p' snps.expected > region.expected
  same_file "tabix chr1:200-400: r2 to r4" region.expected region.body
  tabix tables/snps.tsv.gz chr2:150-250 | cut -f3 > region.body
  [ "$(cat region.body)" = s2 ] && pass || fail "tabix chr2:150-250: $(cat region.body)"
else
  echo "SKIP part: the tabix region query needs tabix (Debian package tabix) and htslib (libhts-dev)"
fi

# Folders of their own report all their markers, windows numbered in the order given.
# A write that fails (here the staged windows table cannot be created) leaves
# the earlier tables as they were and nothing staged.
cp tables/snps.tsv snps.before
mkdir tables/.windows.tsv.partial
run "$import_bin" collect win --out tables/
[ "$status" = 1 ] && [ "$(cat err)" = "qtshare-import: tables/windows.tsv: cannot create it: Is a directory" ] &&
  cmp -s snps.before tables/snps.tsv && [ ! -e tables/.snps.tsv.partial ] && pass ||
  fail "a failed write: status $status, $(cat err); $(ls tables)"
rmdir tables/.windows.tsv.partial
if command -v flock >/dev/null; then
  run flock win/w002 "$import_bin" collect win --out tables/
  [ "$status" = 1 ] && [ "$(cat err)" = "qtshare-import: win/w002: a qtshare run is working in the folder: collect once it has ended" ] &&
    cmp -s snps.before tables/snps.tsv && pass || fail "a window still running: status $status, $(cat err)"
  # Its own locks do not stand in its way: a run folder collected into itself.
  cp -r win/w001 self
  run "$import_bin" collect self --out self/
  [ "$status" = 0 ] && [ -s self/snps.tsv ] && pass || fail "a run folder collected into itself: status $status, $(cat err)"
  run flock tables "$import_bin" collect win --out tables/
  [ "$status" = 1 ] && [ "$(cat err)" = "qtshare-import: tables: another program is writing in the folder (a collect or an import): wait for it to end, or choose another --out" ] &&
    cmp -s snps.before tables/snps.tsv && pass || fail "a locked folder: status $status, $(cat err)"
fi
run "$import_bin" collect --out apart win/w003 win/w001
[ "$status" = 0 ] && pass || fail "collect DIR DIR: $(cat err)"
printf 'chr1\t400\tr4\t1\t0.3\nchr1\t500\tr5\t1\t1\nchr1\t100\tr1\t2\t0.25\nchr1\t200\tr2\t2\t0.0025\nchr1\t300\tr3\t2\t0.5\n' > apart.expected
tail -n +2 apart.snps.tsv | cut -f1-3,17,12 | awk -F'\t' -v OFS='\t' '{ print $1, $2, $3, $5, $4 }' > apart.body
same_file "collect DIR DIR: every marker, windows in the given order" apart.expected apart.body
if [ "${QTSHARE_IMPORT_HTSLIB:-1}" = 1 ] && command -v tabix >/dev/null; then
  # The indexed copy is sorted by position, which tabix needs.
  [ "$(tabix apart.snps.tsv.gz chr1:100-450 | cut -f3 | tr '\n' ' ')" = "r1 r2 r3 r4 " ] && pass ||
    fail "tabix over windows collected out of map order: $(tabix apart.snps.tsv.gz chr1:100-450 2>&1 | cut -f3)"
fi

# One window over 10 permutations: an overall p printed as 0 is below 1/10, but 0.1 is
# above the threshold 0.05 / 1, so whether the window passes it is not known.
cp win/w004/qtshare.log w004.log
sed -i 's/^permutations\t400/permutations\t10/' win/w004/qtshare.log
write_record win/w004 one-sided 0 10
run "$import_bin" collect --out few win/w004
note="note: 1 window has an overall p-value below 1/permutations but not known to be below the threshold (window 1): run more permutations there to tell"
[ "$status" = 0 ] && [ "$(cat err)" = "qtshare-import: $note" ] && grep -qxF "$note" few.collect.log &&
  pass || fail "an unresolved window: status $status: $(cat err)"
grep -q '^note' collected.collect.log && fail "a note where every window is resolved" || pass
cp w004.log win/w004/qtshare.log
write_record win/w004

# refuses LINE ARGS...: exit status 1, this one line on standard error, and no table written
refuses() {
  local want=$1
  shift
  rm -f refused.snps.tsv refused.windows.tsv
  run "$import_bin" collect --out refused "$@"
  [ "$status" = 1 ] && [ "$(cat err)" = "$want" ] && [ ! -e refused.snps.tsv ] && [ ! -e refused.windows.tsv ] &&
    pass || fail "collect $*: status $status: $(cat err)"
}
refuses "qtshare-import: win/w002/markers.tsv:3: expected SNPs that no other window reports (windows that share no reported marker), found r2 on chromosome chr1 at 200, already reported by window 1" win/w001 win/w002
# The founders' alleles are counted from the pedigree file's fields however
# they are spelt (01 and +1 are allele 1; tabs and runs of blanks separate
# fields), the children's not at all.  The founders carry at r1 1, 1, 0, 0:
# C 0.5; at r2 two missing, then 1 and 0: C 0.5 of 2; at r3 0, 1, missing, 0:
# C 0.3333, A 0.6667.  A field that is no allele of its marker is refused
# with its line, the first field that is wrong, whether short or long.
cp -r win/w001 winped
pedigree_header='famid id fatid motid trait r1_a r1_b r2_a r2_b r3_a r3_b'
printf '%s\n1 1 0 0 -9 01 +1\t-1 -1 0 1\n1\t2 0 0 -9   0 0 1 0 -1 0\n1 3 1 2 0.5 0 1 0 1 0 1\n1 4 1 2 0.25 1 1 1 1 1 1\n' \
  "$pedigree_header" > winped/pedigree.dat
write_record winped
run "$import_bin" collect --out spelt winped
[ "$status" = 0 ] && [ "$(tail -n +2 spelt.snps.tsv | cut -f3-7 | tr '\t\n' ' |')" = "r1 C A 0.5000 0.5000|r2 C A 0.5000 0.5000|r3 C A 0.3333 0.6667|" ] &&
  pass || fail "founder alleles spelt otherwise: status $status, $(cat err), $(cat spelt.snps.tsv)"
while IFS='|' read -r members want; do
  printf '%s\n%b' "$pedigree_header" "$members" > winped/pedigree.dat
  write_record winped
  refuses "qtshare-import: winped/pedigree.dat:$want" winped
done <<'ROWS'
1 1 0 0 -9 0 1 0 1 0 1\n1 2 0 0 -9 2 0 0 0 0 0\n|3: expected an allele of marker 1 from -1 to 1, found "2"
1 1 0 0 -9 0 1 0 1 0 1\n1 2 0 0 -9 0 0 0 0 0 12\n|3: expected an allele of marker 3 from -1 to 1, found "12"
1 1 0 0 -9 0 1 0 1 0 -2\n|2: expected an allele of marker 3 from -1 to 1, found "-2"
1 1 0 0 -9 0 1 0 1 x 1\n|2: expected an allele of marker 3 from -1 to 1, found "x"
1 1 0 0 -9 0 1 0 1 0 1\n1 2 0 0 -9 0 0 0 0 0 0\n1 3 1 2 0.5 0 1 0 1 0 1\n1 4 1 2 0.25 1 1 1\n|6: expected an allele of marker 2 from -1 to 1, found the end of the file
1 1 0 0 -9 0 1 0 1 0 1\n1 2 0 0 -9 0 0 0 0 0 0\n1 3 1 2 0.5 0 1 0 1 0 1\n|5: expected member 4 of 4: its family, found the end of the file
ROWS

mv win/w003/result.txt w003.result
refuses "qtshare-import: win/w003/result.txt: cannot open it for reading: No such file or directory (has qtshare run in win/w003?)" win/w003
printf 'haplotype table\n' > win/w003/result.txt
refuses "qtshare-import: win/w003/result.txt: expected the report \"The pvalues of the tests\" after the haplotype table, found none: the run in win/w003 has not finished" win/w003
printf 'haplotype table\n\n\nThe pvalues of the tests\n\n1th marker  0.1\n' > win/w003/result.txt
refuses "qtshare-import: win/w003/result.txt:7: expected \"2th marker  <p-value>\" for marker 2 of 2, found the end of the file: the run in win/w003 has not finished" win/w003
printf '2th marker  0.3\n' >> win/w003/result.txt
refuses "qtshare-import: win/w003/result.txt:8: expected \"Overall     <p-value>\", found the end of the file: the run in win/w003 has not finished" win/w003
refuses "qtshare-import: win/w003/result.txt:8: expected \"Overall     <p-value>\", found the end of the file: the run in win/w003 has not finished" win
mv w003.result win/w003/result.txt

# Run logs that do not fit: an unknown test, more permutations done than asked for,
# asked for other than the parameters say, no permutations line.
cp win/w002/qtshare.log w002.log
sed -i 's/^test\ttwo-sided/test\tboth/' win/w002/qtshare.log && write_record win/w002 two-sided 8 100
refuses "qtshare-import: win/w002/qtshare.log:3: expected the test \"one-sided\" or \"two-sided\", found \"both\"" win
cp w002.log win/w002/qtshare.log && sed -i 's/^permutations\t100/permutations\t401/' win/w002/qtshare.log && write_record win/w002 two-sided 8 100
refuses "qtshare-import: win/w002/qtshare.log:5: expected the permutations done, a whole number from 1 to the 400 asked for, found \"401\"" win
cp w002.log win/w002/qtshare.log && sed -i 's/^permu\t400/permu\t1000/' win/w002/qtshare.log && write_record win/w002 two-sided 8 100
refuses "qtshare-import: win/w002/qtshare.log:6: expected the 400 permutations that the parameters file asks for, found \"1000\": the parameters changed after the run" win
cp w002.log win/w002/qtshare.log && sed -i '/^permutations/d' win/w002/qtshare.log && write_record win/w002 two-sided 8 100
refuses "qtshare-import: win/w002/qtshare.log:11: expected a line \"permutations<TAB>N\", found none" win
# A key given twice has no one value (the last was taken): refused at the
# second, whichever key it is (the log has 12 lines: test on line 3,
# permutations on 5, allele_test on 7, later_key on 12).
while IFS='|' read -r line key first; do
  cp w002.log win/w002/qtshare.log && printf '%s\n' "$line" >> win/w002/qtshare.log && write_record win/w002 two-sided 8 100
  refuses "qtshare-import: win/w002/qtshare.log:13: expected each key once, found \"$key\" again, first on line $first" win
done <<'CASES'
test	one-sided|test|3
permutations	400|permutations|5
allele_test	0|allele_test|7
later_key	y|later_key|12
CASES
cp w002.log win/w002/qtshare.log && write_record win/w002 two-sided 8 100
# An allele that is not one of the marker's (r4 has two, codes 0 and 1), and
# one named where the allele test gave no statistic.
cp win/w002/marker_stats.tsv w002.stats
sed -i '4s/\t1$/\t2/' win/w002/marker_stats.tsv && write_record win/w002 two-sided 8 100
refuses "qtshare-import: win/w002/marker_stats.tsv:4: expected the allele of marker 3: the code of one of its alleles A,C in markers.tsv (0 to 1), or NA (always NA where the allele statistic is NA), found \"2\"" win
cp w002.stats win/w002/marker_stats.tsv && sed -i '2s/\t0.1\t2\t0.4\t0.9\t1$/\tNA\t2\t0.4\tNA\t0/' win/w002/marker_stats.tsv &&
  write_record win/w002 two-sided 8 100
refuses "qtshare-import: win/w002/marker_stats.tsv:2: expected the allele of marker 1: the code of one of its alleles A,C in markers.tsv (0 to 1), or NA (always NA where the allele statistic is NA), found \"0\"" win
cp w002.stats win/w002/marker_stats.tsv && write_record win/w002 two-sided 8 100
# A result converted to CRLF line ends after the run: said so, not "not finished".
cp win/w003/result.txt w003.result && sed -i 's/$/\r/' win/w003/result.txt
refuses "qtshare-import: win/w003/result.txt:1: expected the line ends \\n that qtshare writes, found CRLF (\\r\\n): the file was converted after the run (a text-mode transfer, an editor, git's autocrlf); convert it back (dos2unix) or run qtshare in win/w003 again" win
cp w003.result win/w003/result.txt

# A result whose record does not describe the folder: an earlier run's
# result beside changed parameters (a rerun that stopped), another pedigree,
# a result or log edited or left by another run, a record cut or doubled.
cp win/w003/.qtshare.record w003.record
rerun="run qtshare in win/w003 again"
rm win/w003/.qtshare.record
refuses "qtshare-import: win/w003/result.txt: no record of the run that made it (.qtshare.record): an earlier run's result, or a run stopped before it ended: $rerun" win
cp w003.record win/w003/.qtshare.record && cp win/w003/parameters w003.parameters
sed -i '15s/^400$/100000/' win/w003/parameters
refuses "qtshare-import: win/w003/parameters: changed since the run that made result.txt (its checksum is not the one in .qtshare.record): $rerun" win
cp w003.parameters win/w003/parameters && cp win/w003/pedigree.dat w003.pedigree && echo >>win/w003/pedigree.dat
refuses "qtshare-import: win/w003/pedigree.dat: changed since the run that made result.txt (its checksum is not the one in .qtshare.record): $rerun" win
cp w003.pedigree win/w003/pedigree.dat && cp win/w003/result.txt w003.result && sed -i 's/^Overall     0.600000/Overall     0.000000/' win/w003/result.txt
refuses "qtshare-import: win/w003/result.txt: not the file that the run wrote (its checksum is not the one in .qtshare.record): $rerun" win
cp w003.result win/w003/result.txt && cp w004.log win/w003/qtshare.log
refuses "qtshare-import: win/w003/qtshare.log: left by another run than the one that made result.txt: $rerun" win
rm win/w003/qtshare.log && write_record win/w002 two-sided 8 100 && rm win/w002/qtshare.log
refuses "qtshare-import: win/w002/qtshare.log: recorded with the result in .qtshare.record, but missing: run qtshare in win/w002 again" win
cp w002.log win/w002/qtshare.log
sed -i 's/^permu\t/permutations\t/' win/w003/.qtshare.record
refuses "qtshare-import: win/w003/.qtshare.record:9: expected each key once, found \"permutations\" again, first on line 8" win
sed '/^test/d' w003.record >win/w003/.qtshare.record
refuses "qtshare-import: win/w003/.qtshare.record:10: expected a line \"test<TAB>...\", found none" win
cp w003.record win/w003/.qtshare.record

# Windows that cannot be read, several at once: the first in the manifest's
# order is the one reported, whether one thread reads them or several.
cp win/w004/.qtshare.record w004.record && rm win/w004/.qtshare.record
cp win/w002/parameters w002.parameters && sed -i '15s/^400$/100000/' win/w002/parameters
for threads in 1 4; do
  OMP_NUM_THREADS=$threads refuses "qtshare-import: win/w002/parameters: changed since the run that made result.txt (its checksum is not the one in .qtshare.record): run qtshare in win/w002 again" win
done
cp w004.record win/w004/.qtshare.record && cp w002.parameters win/w002/parameters

# A manifest that does not fit its folders, and one from overlapping windows.
cp win/manifest.tsv manifest.saved
sed -i '3s/\tr2\tr5$/\tr3\tr5/' win/manifest.tsv
refuses "qtshare-import: win/manifest.tsv:3: expected the IDs r2 and r5 of markers 2 and 5 in win/markers.tsv, found r3 and r5" win
mv win/markers.tsv markers.saved
refuses "qtshare-import: win/w002/markers.tsv:3: expected the 4 markers r3 to r5 on chromosome chr1 that the manifest lists for window 2, found 4 markers r2 to r5 on chromosome chr1" win
mv markers.saved win/markers.tsv
# A window left out of the manifest would leave its SNPs out of the tables.
sed '3d' manifest.saved > win/manifest.tsv
refuses "qtshare-import: win/manifest.tsv:3: expected the window whose core starts at marker 3 of the 7 in win/markers.tsv (the cores report each marker once), found window 3 with markers 4 to 5 and its core from 5" win
sed '$d' manifest.saved > win/manifest.tsv
refuses "qtshare-import: win/manifest.tsv:5: expected the window whose core starts at marker 6 of the 7 in win/markers.tsv (the cores report each marker once), found the end of the file" win
printf 'window\tfolder\tfirst\tlast\tfirst_id\tlast_id\n1\tw001\t1\t3\tr1\tr3\n' > win/manifest.tsv
refuses "qtshare-import: win/manifest.tsv:1: expected the header of a manifest of windows with cores (window folder chrom first last core_first core_last first_id last_id), found \"window\\x09folder\\x09first\\x09last\\x09first_id\\x09last_i...\" (the manifest of overlapping windows: import again with --window W --flank F)" win
cp manifest.saved win/manifest.tsv

# A parameters file that qtshare would refuse is refused by qtshare's reader
# of the format, in collect's words, before the record is read.
cp win/w002/parameters w002.parameters
while IFS='|' read -r edit want; do
  cp w002.parameters win/w002/parameters && sed -i "$edit" win/w002/parameters
  refuses "qtshare-import: win/w002/parameters:$want" win/w002
done <<'ROWS'
9s/.*/0/|9: expected the number of markers (at least 1), found "0"
11s/^[^ ]*/pos/|11: expected the position of marker 1 (a number), found "pos"
17s/.*/2/|17: expected the number of individuals (at least 3), found "2"
20,$d|20: expected the markers per block (at least 1), found the end of the file
ROWS
cp w002.parameters win/w002/parameters
sed -i '3s/^2$/1/' win/w001/parameters
refuses "qtshare-import: win/w001/parameters: analysis type 1: without the association test (2) the run reports no p-values" win/w001
run "$import_bin" collect
[ "$status" = 2 ] && grep -q '^Usage: qtshare-import collect' err && pass || fail "collect without folders: status $status"
run "$import_bin" collect win
[ "$status" = 2 ] && grep -q '^qtshare-import: collect writes two tables: give --out PREFIX' err && pass ||
  fail "collect without --out: status $status: $(cat err)"
finish
