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
finish
