# Choosing markers (region, ID list), the trait (phenotype file by name or
# number) and the analysis settings.
source "$(dirname "$0")/common.bash"
need_htslib

{
  printf '##fileformat=VCFv4.2\n##contig=<ID=chr1>\n##FORMAT=<ID=GT,Number=1,Type=String,Description="Genotype">\n'
  printf '#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tf\tm\tk1\tk2\n'
  for i in 1 2 3 4 5 6 7; do printf 'chr1\t%d00\tr%d\tA\tC\t.\tPASS\t.\tGT\t0/1\t0/0\t0/1\t0/0\n' "$i" "$i"; done
} > sel.vcf
printf 'F f 0 0 1 -9\nF m 0 0 2 -9\nF k1 f m 1 0.5\nF k2 f m 2 0.25\n' > sel.fam

# ids OUT: the IDs of OUT/markers.tsv on one line
ids() { grep -v '^#' "$1/markers.tsv" | tail -n +2 | cut -f2 | tr '\n' ' '; }

run "$import_bin" --vcf sel.vcf --fam sel.fam --chr 1 --from-bp 200 --to-bp 400 --out region
[ "$(ids region)" = "r2 r3 r4 " ] && pass || fail "region 1:200-400: $(ids region) $(cat err)"
printf 'r6\nr2 extra words\nr9\n' > list.txt
run "$import_bin" --vcf sel.vcf --fam sel.fam --extract list.txt --out listed
[ "$(ids listed)" = "r2 r6 " ] && pass || fail "listed IDs in map order: $(ids listed) $(cat err)"
grep -qx 'qtshare-import: 1 of the 3 IDs listed in list.txt are not among the selected variants' err \
  && pass || fail "no word of the missing ID: $(cat err)"
run "$import_bin" --vcf sel.vcf --fam sel.fam --extract list.txt --chr chr1 --from-bp 300 --out both
[ "$(ids both)" = "r6 " ] && pass || fail "region and list together: $(ids both) $(cat err)"

# The trait: column h keeps k1 only, column 2 (w) keeps k2 only.  One
# offspring's trait is constant, which only an uncentred analysis
# (--indicator 1) accepts.
printf 'FID IID h w\nF k1 1.0 NA\nF k2 -9 2.0\nG z 7 7\n' > ph.txt
run "$import_bin" --vcf sel.vcf --fam sel.fam --pheno ph.txt --pheno-name h --out by-name --indicator 1
[ "$(tail -n +4 by-name/pedigree.dat | cut -d' ' -f1-5)" = "1 3 1 2 1.0" ] && pass || fail "--pheno-name h: $(cat by-name/pedigree.dat)"
run "$import_bin" --vcf sel.vcf --fam sel.fam --pheno ph.txt --pheno-col 2 --out by-number --indicator 1
[ "$(tail -n +4 by-number/pedigree.dat | cut -d' ' -f1-5)" = "1 4 1 2 2.0" ] && pass || fail "--pheno-col 2: $(cat by-number/pedigree.dat)"
printf 'F k1 3\nF k2 NA\n' > noheader.txt
run "$import_bin" --vcf sel.vcf --fam sel.fam --pheno noheader.txt --out no-header --indicator 1
[ "$(tail -n +4 no-header/pedigree.dat | cut -d' ' -f1-5)" = "1 3 1 2 3" ] && pass || fail "phenotypes without a header: $(cat no-header/pedigree.dat)"

# Settings go to their lines of the parameters file; merging adds the cut-off.
run "$import_bin" --vcf sel.vcf --fam sel.fam --out settings --ft 1 --indicator 1 --permu 50 --block 2 --merge 0.05
[ "$(sed -n '3p;7p;15p;17p;20p;22p;24p' settings/parameters | tr '\n' ' ')" = "1 1 50 4 2 1 0.05 " ] \
  && pass || fail "settings: $(cat settings/parameters)"
[ "$(wc -l < settings/parameters)" = 24 ] && pass || fail "the parameters file has $(wc -l < settings/parameters) lines"
finish
