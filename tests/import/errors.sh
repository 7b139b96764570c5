# Unreadable or inconsistent input ends the import with one line on
# standard error and exit status 1; a bad command line prints the usage and
# exits with status 2.
source "$(dirname "$0")/common.bash"

# A good little fileset, copied and spoiled by the cases below.
cat > ok.ped <<'PED'
F f 0 0 1 -9 A G C C
F m 0 0 2 -9 A A C T
F c f m 1 1.5 A G C T
PED
printf '1 r1 0 1000\n1 r2 0 2000\n' > ok.map
cut -d' ' -f1-6 ok.ped > ok.fam
printf '1\tr1\t0\t1000\tG\tA\n1\tr2\t0\t2000\tT\tC\n' > ok.bim
# Two bits per sample from the lowest, 00 A1/A1, 10 A1/A2, 11 A2/A2:
# r1 f A/G, m A/A, c A/G: 10 11 10 = 0x2e; r2 f C/C, m C/T, c C/T: 11 10 10 = 0x2b.
printf '\x6c\x1b\x01\x2e\x2b' > ok.bed
vcf_header='##fileformat=VCFv4.2\n##contig=<ID=1>\n##FORMAT=<ID=GT,Number=1,Type=String,Description="Genotype">\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tf\tm\tc\n'

# expect STATUS "FIRST LINE OF STANDARD ERROR" ARGS...: for status 1 the
# line must be all of standard error.
expect() {
  local want_status=$1 want=$2
  shift 2
  run "$import_bin" "$@"
  local got
  got=$(head -n 1 err)
  if [ "$status" != "$want_status" ] || [ "$got" != "$want" ]; then
    fail "$*: status $status, expected $want_status; standard error: $(cat err)"
  elif [ "$want_status" = 1 ] && [ "$(wc -l < err)" != 1 ]; then
    fail "$*: more than one line on standard error: $(cat err)"
  else
    pass
  fi
}

expect 0 "qtshare-import: 3 individuals in ok.fam" --bfile ok --out good-bed
expect 0 "qtshare-import: 3 individuals in ok.ped" --file ok --out good-ped
same_file "a hand-made .bed" good-ped/pedigree.dat good-bed/pedigree.dat

# PLINK binary filesets
mkdir -p b && cp ok.fam ok.bed b/ && sed '2s/\tC$//' ok.bim > b/ok.bim
expect 1 "qtshare-import: b/ok.bim:2: expected 6 fields (chromosome, ID, cM, bp, A1, A2), found 5" --bfile b/ok --out x
mkdir -p c && cp ok.fam ok.bim c/ && printf 'hello' > c/ok.bed
expect 1 "qtshare-import: c/ok.bed: expected the PLINK 1 .bed magic bytes 6c 1b 01, found 68 65 6c" --bfile c/ok --out x
printf '\x6c\x1b\x00\x2e\x2b' > c/ok.bed
expect 1 "qtshare-import: c/ok.bed: expected a SNP-major .bed file (third byte 01), found third byte 00 (individual-major: rewrite it with plink --make-bed)" --bfile c/ok --out x
printf '\x6c\x1b\x01\x2e' > c/ok.bed
expect 1 "qtshare-import: c/ok.bed: expected 5 bytes for 2 variants (.bim) and 3 samples (.fam), found 4" --bfile c/ok --out x
expect 1 "qtshare-import: nothere.fam: cannot open it for reading: No such file or directory" --bfile nothere --out x
sed 's/\t1000\t/\tten\t/' ok.bim > c/ok.bim && cp ok.bed c/ok.bed
expect 1 "qtshare-import: c/ok.bim:1: expected a base-pair position (an integer), found \"ten\"" --bfile c/ok --out x

# PLINK text filesets and pedigrees
mkdir -p d && cp ok.map d/ && sed '2s/ T$//' ok.ped > d/ok.ped
expect 1 "qtshare-import: d/ok.ped:2: expected 10 fields (6 pedigree columns and 2 alleles for each of the 2 variants of the .map file), found 9" --file d/ok --out x
sed '3s/ 1.5 / tall /' ok.ped > d/ok.ped
expect 1 "qtshare-import: d/ok.ped:3: expected a trait value (a number, or -9 or NA for none), found \"tall\"" --file d/ok --out x
sed '3s/^F c f m/F f f m/' ok.ped > d/ok.ped
expect 1 "qtshare-import: d/ok.ped:3: expected parents other than the individual itself, found \"f\" as its own parent" --file d/ok --out x
cp ok.ped d/ok.ped && printf '1 r1 0 1000\n1 r2 0 500\n' > d/ok.map
expect 1 "qtshare-import: d/ok.map:2: expected positions in map order, found 500 after 1000" --file d/ok --out x
printf '1 r1 0 1000\n2 r2 0 500\n' > d/ok.map
expect 1 "qtshare-import: d/ok.map:2: expected the markers of one chromosome (choose one with --chr, or import in windows with --window), found chromosome \"2\" after \"1\"" --file d/ok --out x
expect 0 "qtshare-import: 3 individuals in d/ok.ped" --file d/ok --chr 2 --out x
expect 1 "qtshare-import: d/ok.map: no variant matches the selection" --file d/ok --chr 3 --out x
sed 's/ 1.5 / -9 /' ok.ped > d/ok.ped
expect 1 "qtshare-import: d/ok.ped: no nuclear family: no offspring has a trait value, genotypes and both parents named" --file d/ok --out x

# Phenotype files
printf 'FID IID weight\nF c 2.5\n' > ph.txt
expect 1 "qtshare-import: ph.txt:1: expected a column named \"height\", found none" --file ok --pheno ph.txt --pheno-name height --out x
printf 'FID IID weight\nF c 2.5\nF c 3\n' > ph.txt
expect 1 "qtshare-import: ph.txt:3: expected each individual once, found family \"F\" individual \"c\" again" --file ok --pheno ph.txt --out x

# VCF
printf "$vcf_header"'1\t1000\tr1\tA\tG\t.\tPASS\t.\tGT\t0/1\t0/0\t1\n' > hap.vcf
expect 1 "qtshare-import: hap.vcf:5: expected a diploid genotype for sample \"c\" at \"r1\", found 1 allele (qtshare needs autosomal markers)" --vcf hap.vcf --fam ok.fam --out x
printf "$vcf_header"'1\t1000\tr1\tA\tG\t.\tPASS\t.\tGT\t0/1\t0/0\t0/1\n1\t2000\tr2\tC\tT\t.\tPASS\t.\tGT\t0/0\t0/1\t0/3\n' > big.vcf
expect 1 "qtshare-import: big.vcf:6: expected allele codes below 2 at \"r2\", found 3" --vcf big.vcf --fam ok.fam --out x
sed 's/^F \([fmc]\) /F \1x /' ok.fam > other.fam
expect 1 "qtshare-import: other.fam:1: expected individuals named like the samples of big.vcf (IID, or FID_IID), found none among its 3 samples (the first is \"f\")" --vcf big.vcf --fam other.fam --out x
printf 'not a variant file\n' > junk.vcf
expect 1 "qtshare-import: junk.vcf:1: expected a VCF or BCF header, found a file of another kind (unknown text)" --vcf junk.vcf --fam ok.fam --out x

# The command line
expect 2 "qtshare-import: unknown option --bogus" --bogus
expect 2 "qtshare-import: --out DIR is needed" --file ok
expect 2 "qtshare-import: give exactly one of --bfile, --file and --vcf" --file ok --bfile ok --out x
expect 2 "qtshare-import: --vcf needs --fam (the pedigree)" --vcf hap.vcf --out x
expect 2 "qtshare-import: --permu: expected a whole number of at least 1, found \"0\"" --file ok --out x --permu 0
expect 2 "qtshare-import: --merge: expected a frequency between 0 and 1, found \"1.5\"" --file ok --out x --merge 1.5
expect 2 "qtshare-import: --from-bp and --to-bp go with --chr" --file ok --out x --from-bp 5
grep -q '^Usage: qtshare-import' err && pass || fail "no usage after a bad command line"
run "$import_bin" --version
[ "$status" = 0 ] && [ "$(cat stdout.txt)" = "qtshare-import $(cat "$(dirname "$0")/../../VERSION")" ] && pass || fail "--version: $(cat stdout.txt)"
run "$import_bin" --help
[ "$status" = 0 ] && grep -q -- '--permu N .*\[10000\]' stdout.txt && pass || fail "--help does not show the defaults"
finish
