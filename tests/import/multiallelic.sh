# A multi-allelic VCF site is one marker with all the alleles the families
# carry, coded by their count among the founders (most frequent 0), not by
# REF/ALT; alleles seen only outside the families are dropped, and so are
# sites monomorphic in the families.
source "$(dirname "$0")/common.bash"
need_htslib

cat > sites.vcf <<'VCF'
##fileformat=VCFv4.2
##contig=<ID=1>
##FORMAT=<ID=GT,Number=1,Type=String,Description="Genotype">
#CHROM	POS	ID	REF	ALT	QUAL	FILTER	INFO	FORMAT	f	m	c1	c2	x
1	100	m1	A	C,G,T	.	PASS	.	GT	0/1	2/0	1|2	0/0	3/3
1	200	.	G	A	.	PASS	.	GT	0/1	0/0	0/1	0/0	1/1
1	300	m3	T	C	.	PASS	.	GT	0/0	0/0	0/0	0/0	1/1
1	400	m4	A	G,C	.	PASS	.	GT	1/2	0/0	1/0	./2	0/0
VCF
cat > sites.fam <<'FAM'
X f 0 0 1 -9
X m 0 0 2 -9
X c1 f m 1 3.5
X c2 f m 2 4
X x 0 0 1 -9
FAM
# Codes by the founders' counts (f, m and x), ties by name: m1 A 2, C 1, G 1
# (T, x's only allele, is dropped); 1:200 G 3, A 3, so A before G; m4 A 4,
# G 1, C 1, so A, C, G.
{ printf '# %s\n' "$coding_rule"; printf 'index\tid\tchrom\tpos\talleles\n1\tm1\t1\t100\tA,C,G\n2\t1:200\t1\t200\tA,G\n3\tm4\t1\t400\tA,C,G\n'; } > expected.tsv
cat > expected.dat <<'DAT'
famid id fatid motid trait m1_a m1_b 1:200_a 1:200_b m4_a m4_b
1 1 0 0 -9 0 1 0 1 1 2
1 2 0 0 -9 0 2 1 1 0 0
1 3 1 2 3.5 1 2 0 1 0 2
1 4 1 2 4 0 0 1 1 -1 1
DAT

run "$import_bin" --vcf sites.vcf --fam sites.fam --out out
[ "$status" = 0 ] && pass || fail "exit status $status: $(cat err)"
same_file "markers.tsv" expected.tsv out/markers.tsv
same_file "pedigree.dat" expected.dat out/pedigree.dat
[ "$(sed -n 13p out/parameters)" = "3 2 3" ] && pass || fail "allele counts: $(sed -n 13p out/parameters)"

# The allele test names the allele each statistic counts, through the run and
# collect.  The offspring fix the phase: the father passes (m1, 1:200, m4) =
# (1, 0, 2) to c1 and (0, 1, 1) to c2, the mother (2, 1, 0) and (0, 1, 0).
# With one family each allele's statistic is the sign of its term: c2's
# trait is the higher, so an allele counts + when c2 received it and c1 kept
# it.  m1: allele 0 + (from both parents), 1 - (c1's from the father), 2 -
# (c1's from the mother), all of size 1: the lowest code, 0 (A), +.  1:200:
# allele 1 (G), the father's to c2: +.  m4: allele 1 (C) +, allele 2 (G) -,
# allele 0 0: the tie gives 1 (C), +.
if [ -n "$qtshare_bin" ]; then
  (cd out && "$qtshare_bin" --allele-test --marker-stats marker_stats.tsv </dev/null >/dev/null 2>&1) || fail "qtshare"
  [ "$(tail -n +2 out/marker_stats.tsv | cut -f1,3,7 | tr '\t\n' ', ')" = "1,1,0 2,1,1 3,1,1 " ] && pass ||
    fail "marker_stats.tsv: $(cat out/marker_stats.tsv)"
  run "$import_bin" collect out --out tables/
  [ "$status" = 0 ] && pass || fail "collect: $(cat err)"
  [ "$(cut -f3-5,10,18 tables/snps.tsv | tr '\t\n' ', ')" = "SNP,A1,A2,ALLELE_STAT,ALLELE m1,C,G,A,1,A 1:200,G,A,1,G m4,C,G,A,1,C " ] &&
    pass || fail "snps.tsv: $(cat tables/snps.tsv)"
elif [ "$failures" = 0 ]; then
  echo "$checks passed; SKIP: the allele named needs the qtshare binary (bash multiallelic.sh QTSHARE_IMPORT QTSHARE)"
  exit 77
fi
finish
