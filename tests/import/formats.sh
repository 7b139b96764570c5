# The same families as a PLINK text fileset, as a .bed fileset made from it
# by plink1.9 --make-bed, and as a bgzipped VCF give the same analysis folder.
source "$(dirname "$0")/common.bash"
need_htslib
need_tool plink1.9 plink1.9
need_tool bgzip tabix

# Two families; B4 has no trait; rs3 is the same in everyone.  The first
# allele of every marker is the more frequent one (also among the founders),
# so PLINK's A2, the VCF's REF and the .ped's most frequent allele agree.
cat > fams.ped <<'PED'
F1 A1 0 0 1 -9  A G  C C  A A  G G
F1 A2 0 0 2 -9  A A  C T  A A  G A
F1 A3 A1 A2 1 1.5  A G  C T  A A  G G
F1 A4 A1 A2 2 -0.5  A A  C C  A A  0 0
F2 B1 0 0 1 -9  A A  C T  A A  G A
F2 B2 0 0 2 -9  A G  C C  A A  G A
F2 B3 B1 B2 1 2.25  A G  C T  A A  G A
F2 B4 B1 B2 2 -9  A A  C C  A A  G G
PED
cat > fams.map <<'MAP'
1 rs1 0 1000
1 rs2 0 2000
1 rs3 0 3000
1 rs4 0 4000
MAP
cut -d' ' -f1-6 fams.ped > fams.fam
cat > fams.vcf <<'VCF'
##fileformat=VCFv4.2
##contig=<ID=1>
##FORMAT=<ID=GT,Number=1,Type=String,Description="Genotype">
#CHROM	POS	ID	REF	ALT	QUAL	FILTER	INFO	FORMAT	A1	A2	A3	A4	B1	B2	B3	B4
1	1000	rs1	A	G	.	PASS	.	GT	0/1	0/0	0/1	0/0	0/0	0/1	0/1	0/0
1	2000	rs2	C	T	.	PASS	.	GT	0/0	0/1	0/1	0/0	0/1	0/0	0/1	0/0
1	3000	rs3	A	.	.	PASS	.	GT	0/0	0/0	0/0	0/0	0/0	0/0	0/0	0/0
1	4000	rs4	G	A	.	PASS	.	GT	0/0	0/1	0/0	./.	0/1	0/1	0/1	0/0
VCF
bgzip -c fams.vcf > fams.vcf.gz
plink1.9 --file fams --make-bed --out fams >plink.log 2>&1 || { cat plink.log; fail "plink1.9 --make-bed"; }

# Worked out by hand: codes rs1 A=0 G=1, rs2 C=0 T=1, rs4 G=0 A=1; rs3 is
# monomorphic and dropped; B4 is left out; the integers are the positions
# of the individual and its parents among the pedigree's individuals.
cat > expected.dat <<'DAT'
famid id fatid motid trait rs1_a rs1_b rs2_a rs2_b rs4_a rs4_b
1 1 0 0 -9 0 1 0 0 0 0
1 2 0 0 -9 0 0 0 1 0 1
1 3 1 2 1.5 0 1 0 1 0 0
1 4 1 2 -0.5 0 0 0 0 -1 -1
2 5 0 0 -9 0 0 0 1 0 1
2 6 0 0 -9 0 1 0 0 0 1
2 7 5 6 2.25 0 1 0 1 0 1
DAT
{ printf '# %s\n' "$coding_rule"; printf 'index\tid\tchrom\tpos\talleles\n1\trs1\t1\t1000\tA,G\n2\trs2\t1\t2000\tC,T\n3\trs4\t1\t4000\tG,A\n'; } > expected.tsv

for input in "--file fams" "--bfile fams" "--vcf fams.vcf.gz --fam fams.fam"; do
  name=${input%% *}
  # shellcheck disable=SC2086
  run "$import_bin" $input --out "out$name" --permu 100 --block 3
  if [ "$status" != 0 ]; then fail "$input: exit status $status: $(cat err)"; continue; fi
  same_file "$input: pedigree.dat" expected.dat "out$name/pedigree.dat"
  same_file "$input: markers.tsv" expected.tsv "out$name/markers.tsv"
  grep -q "4 variants selected, 1 of them dropped as monomorphic in the families, 3 markers written" err \
    && pass || fail "$input: the log does not count the monomorphic variant: $(cat err)"
done

# The parameters file in the layout qtshare reads, with the chosen settings.
cat > expected.par <<'PAR'
Parameters of the family-based haplotype sharing analysis (written by qtshare-import)
Analysis type (2 = association test, 1 = estimation only):
2
Pedigree data file and output file:
pedigree.dat result.txt
Indicator (0 = centre the trait on its mean):
0
Number of markers:
3
Marker positions (bp), 1 per marker:
1000 2000 4000
Number of alleles at each marker:
2 2 2
Number of permutations:
100
Number of individuals in the pedigree file (2 families):
7
Haplotype estimation
Markers per block (2 to 6 is typical):
3
Merge rare haplotypes (1 = yes):
0
PAR
same_file "parameters" expected.par out--file/parameters
finish
