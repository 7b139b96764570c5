# A VCF writes a male's X call haploid ("1"): his one allele, read as PLINK
# writes it (twice).  The families of x_chromosome.sh as a VCF give the same
# X folder as the .ped there.
source "$(dirname "$0")/common.bash"
need_htslib

cat > fams.fam <<'FAM'
F1 P1 0 0 1 -9
F1 P2 0 0 2 -9
F1 P3 P1 P2 1 1.5
F1 P4 P1 P2 2 0.5
F1 P5 P1 P2 0 -1
F2 Q1 0 0 1 -9
F2 Q2 0 0 2 -9
F2 Q3 Q1 Q2 2 2
F2 Q4 Q1 Q2 1 -0.5
FAM
{
  printf '##fileformat=VCFv4.2\n##contig=<ID=1>\n##contig=<ID=X>\n'
  printf '##FORMAT=<ID=GT,Number=1,Type=String,Description="Genotype">\n'
  printf '#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tP1\tP2\tP3\tP4\tP5\tQ1\tQ2\tQ3\tQ4\n'
  printf '1\t1000\ta1\tA\tG\t.\tPASS\t.\tGT\t0/1\t0/0\t0/1\t0/0\t0/1\t0/0\t0/1\t0/1\t0/0\n'
  printf 'X\t5000\tx1\tA\tC\t.\tPASS\t.\tGT\t0\t0/1\t1\t0/1\t0/0\t1\t0/0\t0/1\t0\n'
  printf 'X\t6000\tx2\tA\tC\t.\tPASS\t.\tGT\t0/1\t0/0\t0\t0/0\t0/0\t0\t0/1\t0/1\t1\n'
  printf 'X\t7000\tx3\tG\tT\t.\tPASS\t.\tGT\t0\t1/1\t0\t0/1\t0/1\t0\t0/1\t0/0\t1\n'
} > fams.vcf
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
run "$import_bin" --vcf fams.vcf --fam fams.fam --out vcf --window 10 --permu 20
[ "$status" = 0 ] && pass || fail "exit status $status: $(cat err)"
same_file "the X window's pedigree" expected.dat vcf/w002/pedigree.dat
printf '1 1\n1 2\n1 1\n1 2\n2 1\n2 2\n2 2\n2 1\n' > expected.sexes
same_file "the X window's sexes" expected.sexes vcf/w002/x_sexes.txt
# A haploid call off X is still refused.
sed 's/^1\t1000\ta1\tA\tG\t.\tPASS\t.\tGT\t0\/1/1\t1000\ta1\tA\tG\t.\tPASS\t.\tGT\t1/' fams.vcf > auto.vcf
run "$import_bin" --vcf auto.vcf --fam fams.fam --out auto --window 10
[ "$status" = 1 ] && grep -q 'found 1 allele (one allele is read only on X)' err && pass || fail "a haploid autosomal call: $(cat err)"
finish
