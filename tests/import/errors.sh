# Unreadable or inconsistent input ends the import with one line on
# standard error and exit status 1; a bad command line prints the usage and
# exits with status 2.
source "$(dirname "$0")/common.bash"

# A good little fileset, copied and spoiled by the cases below.
cat > ok.ped <<'PED'
F f 0 0 1 -9 A G C C
F m 0 0 2 -9 A A C T
F c f m 1 1.5 A G C T
F d f m 2 2.5 A A C C
PED
printf '1 r1 0 1000\n1 r2 0 2000\n' > ok.map
cut -d' ' -f1-6 ok.ped > ok.fam
printf '1\tr1\t0\t1000\tG\tA\n1\tr2\t0\t2000\tT\tC\n' > ok.bim
# Two bits per sample from the lowest, 00 A1/A1, 10 A1/A2, 11 A2/A2:
# r1 f A/G, m A/A, c A/G, d A/A: 11 10 11 10 (d first) = 0xee;
# r2 f C/C, m C/T, c C/T, d C/C: 11 10 10 11 = 0xeb.
printf '\x6c\x1b\x01\xee\xeb' > ok.bed
vcf_header='##fileformat=VCFv4.2\n##contig=<ID=1>\n##FORMAT=<ID=GT,Number=1,Type=String,Description="Genotype">\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tf\tm\tc\td\n'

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

expect 0 "qtshare-import: 4 individuals in ok.fam" --bfile ok --out good-bed
expect 0 "qtshare-import: 4 individuals in ok.ped" --file ok --out good-ped
same_file "a hand-made .bed" good-ped/pedigree.dat good-bed/pedigree.dat

# PLINK binary filesets
mkdir -p b && cp ok.fam ok.bed b/ && sed '2s/\tC$//' ok.bim > b/ok.bim
expect 1 "qtshare-import: b/ok.bim:2: expected 6 fields (chromosome, ID, cM, bp, A1, A2), found 5" --bfile b/ok --out x
mkdir -p b2 && cp ok.fam ok.bed b2/ && sed '2s/\tT\tC$/\tC\tC/' ok.bim > b2/ok.bim
expect 1 "qtshare-import: b2/ok.bim:2: expected two different allele names (A1, A2) for \"r2\", found \"C\" twice" --bfile b2/ok --out x
mkdir -p c && cp ok.fam ok.bim c/ && printf 'hello' > c/ok.bed
expect 1 "qtshare-import: c/ok.bed: expected the PLINK 1 .bed magic bytes 6c 1b 01, found 68 65 6c" --bfile c/ok --out x
printf '\x6c\x1b\x00\x2e\x2b' > c/ok.bed
expect 1 "qtshare-import: c/ok.bed: expected a SNP-major .bed file (third byte 01), found third byte 00 (individual-major: rewrite it with plink --make-bed)" --bfile c/ok --out x
printf '\x6c\x1b\x01\xee' > c/ok.bed
expect 1 "qtshare-import: c/ok.bed: expected 5 bytes for 2 variants (.bim) and 4 samples (.fam), found 4 (does c/ok.fam list the samples of the .bed?)" --bfile c/ok --out x
# A .fam without its last line: the length fits (one byte per variant for 3
# or 4 samples), but the fourth sample's bits are not PLINK's zero padding.
cp ok.bed c/ok.bed && head -n 3 ok.fam > c/ok.fam
expect 1 "qtshare-import: c/ok.bed: expected the unused bits after the last of the 3 samples (.fam) to be 0, as PLINK writes them, found byte ee at the end of variant 1: the .fam lists fewer samples than the .bed holds (a line missing from c/ok.fam?)" --bfile c/ok --out x
cp ok.fam c/ok.fam
mkdir -p c/dir.bed && cp ok.fam c/dir.fam && cp ok.bim c/dir.bim
expect 1 "qtshare-import: c/dir.bed: expected a regular file, found a directory" --bfile c/dir --out x
expect 1 "qtshare-import: nothere.fam: cannot open it for reading: No such file or directory" --bfile nothere --out x
sed 's/\t1000\t/\tten\t/' ok.bim > c/ok.bim && cp ok.bed c/ok.bed
expect 1 "qtshare-import: c/ok.bim:1: expected a base-pair position (an integer), found \"ten\"" --bfile c/ok --out x

# PLINK text filesets and pedigrees
mkdir -p d && cp ok.map d/ && sed '2s/ T$//' ok.ped > d/ok.ped
expect 1 "qtshare-import: d/ok.ped:2: expected 10 fields (6 pedigree columns and 2 alleles for each of the 2 variants of the .map file), found 9" --file d/ok --out x
sed '3s/ 1.5 / tall /' ok.ped > d/ok.ped
expect 1 "qtshare-import: d/ok.ped:3: expected a trait value (a number, or -9 or NA for none), found \"tall\"" --file d/ok --out x
sed '3s/ 1.5 / t\x01ll /' ok.ped > d/ok.ped
expect 1 "qtshare-import: d/ok.ped:3: expected a trait value (a number, or -9 or NA for none), found \"t\\x01ll\"" --file d/ok --out x
printf 'F e f m 1 1\0x A G C T\n' | cat ok.ped - > d/ok.ped
expect 1 "qtshare-import: d/ok.ped:5: expected a trait value (a number, or -9 or NA for none), found \"1\\x00x\"" --file d/ok --out x
sed '3s/^F c f m/F f f m/' ok.ped > d/ok.ped
expect 1 "qtshare-import: d/ok.ped:3: expected parents other than the individual itself, found \"f\" as its own parent in family \"F\"" --file d/ok --out x
sed '1s/^F f 0 0 1/F f 0 0 2/' ok.ped > d/ok.ped
expect 1 "qtshare-import: d/ok.ped:3: expected a male father, found \"f\", the father of \"c\", coded female (sex 2 on line 1) in family \"F\"" --file d/ok --out x
sed '2s/^F m 0 0 2/F m 0 0 1/' ok.ped > d/ok.ped
expect 1 "qtshare-import: d/ok.ped:3: expected a female mother, found \"m\", the mother of \"c\", coded male (sex 1 on line 2) in family \"F\"" --file d/ok --out x
sed '1s/^F f 0 0/F f c m/' ok.ped > d/ok.ped
expect 1 "qtshare-import: d/ok.ped:1: expected a pedigree without cycles, found \"f\" as their own ancestor (f -> c -> f, each followed by a parent) in family \"F\"" --file d/ok --out x
cp ok.ped d/ok.ped && printf '1 r1 0 1000\n1 r2 0 500\n' > d/ok.map
expect 1 "qtshare-import: d/ok.map:2: expected positions in map order on chromosome \"1\", found 500 (\"r2\") after 1000 (\"r1\")" --file d/ok --out x
printf '1 r1 0 0\n1 r2 0 0\n' > d/ok.map
expect 1 "qtshare-import: d/ok.map:1: expected increasing base-pair positions on chromosome \"1\", found all 2 variants from \"r1\" (line 1) to \"r2\" (line 2) at position 0: positions are missing; give them with --map FILE (ID, chromosome, bp)" --file d/ok --out x
printf 'r2 1 2500\nr1 1 1200\n' > places.txt
expect 0 "qtshare-import: 4 individuals in d/ok.ped" --file d/ok --map places.txt --out mapped
[ "$(sed -n 11p mapped/parameters)" = "1200 2500" ] && pass || fail "--map: positions $(sed -n 11p mapped/parameters)"
printf 'r2 1 2500\n' > places.txt
run "$import_bin" --file d/ok --map places.txt --out mapped-one
grep -qx "qtshare-import: 2 variants in d/ok.map, 1 not in --map places.txt (left out): 1 selected" err && pass || fail "--map: the count of unlisted variants: $(cat err)"
printf 'r2 1 2500\nr2 1 2600\n' > places.txt
expect 1 "qtshare-import: places.txt:2: expected each variant ID once, found \"r2\" again" --file d/ok --map places.txt --out x
printf '0 r1 0 1000\n1 r2 0 2000\n' > d/ok.map
run "$import_bin" --file d/ok --out unplaced
grep -qx "qtshare-import: 2 variants in d/ok.map, 1 on chromosome 0, unplaced or at a negative position (left out): 1 selected" err && pass || fail "chromosome 0: $(cat err)"
printf '1 r1 0 1000\n2 r2 0 500\n' > d/ok.map
expect 1 "qtshare-import: d/ok.map:2: expected the markers of one chromosome (choose one with --chr, or import in windows with --window), found chromosome \"2\" after \"1\"" --file d/ok --out x
expect 0 "qtshare-import: 4 individuals in d/ok.ped" --file d/ok --chr 2 --out chr2
expect 1 "qtshare-import: d/ok.map: no variant matches the selection" --file d/ok --chr 3 --out x
# Every position 0 (a .bim or .map written without positions): the region selects none.
printf '1 r1 0 0\n1 r2 0 0\n' > d/ok.map
expect 1 "qtshare-import: d/ok.map: no variant matches the selection: all 2 variants are unplaced (at position 0, as in a .bim written without a map): give their positions with --map FILE (ID, chromosome, bp)" --file d/ok --chr 1 --from-bp 100 --to-bp 900 --out x
[ ! -e x ] && pass || fail "a refused import left its --out folder"
cp ok.map d/ok.map
# A refused import leaves no folder it made (nor the parents it made for
# it), and a folder that was there as it was.
mkdir -p there && printf 'mine\n' > there/notes.txt && printf 'G nobody\n' > nobody.txt
printf "$vcf_header"'1\t1000\tr1\tA\tG\t.\tPASS\t.\tGT\t0/1\t0/0\t0/1\t0/0\n' > one.vcf
while IFS='|' read -r what args; do
  for out in made/deeper/x there; do
    # shellcheck disable=SC2086
    run "$import_bin" $args --out "$out"
    if [ "$out" = there ]; then
      [ "$status" = 1 ] && [ "$(ls -A there)" = notes.txt ] && [ "$(cat there/notes.txt)" = mine ] && pass ||
        fail "$what: the folder that was there: status $status, $(ls -A there)"
    else
      [ "$status" = 1 ] && [ ! -e made ] && pass || fail "$what: status $status, left $(find made 2>/dev/null | tr '\n' ' ')"
    fi
  done
done <<'CASES'
--chr 7 selecting nothing|--file ok --chr 7
a VCF without the contig asked for|--vcf one.vcf --fam ok.fam --chr 2
no variant passes the filters|--file ok --maf 0.4
no one kept|--file ok --keep nobody.txt
CASES
sed 's/ 1.5 / -9 /; s/ 2.5 / -9 /' ok.ped > d/ok.ped
expect 1 "qtshare-import: d/ok.ped: no nuclear family: no offspring has a trait value, genotypes and both parents named" --file d/ok --out x
sed 's/ 2.5 / 1.5 /' ok.ped > d/ok.ped
expect 1 "qtshare-import: the trait is 1.5 for all 2 offspring written: a constant trait cannot be tested (choose another with --pheno, or check --missing-phenotype)" --file d/ok --out x

# Phenotype files
printf 'FID IID weight\nF c 2.5\n' > ph.txt
expect 1 "qtshare-import: ph.txt:1: expected a column named \"height\", found none" --file ok --pheno ph.txt --pheno-name height --out x
printf 'FID IID weight\nF c 2.5\nF c 3\n' > ph.txt
expect 1 "qtshare-import: ph.txt:3: expected each individual once, found family \"F\" individual \"c\" again" --file ok --pheno ph.txt --out x
printf 'FID IID weight\nF c 2.5\nF d 3\nG z 4\nF nobody 5\n' > ph.txt
run "$import_bin" --file ok --pheno ph.txt --out pheno-nobody
grep -qx 'qtshare-import: trait from ph.txt, column 1; 2 lines name no one in the pedigree' err && pass || fail "phenotype lines naming no one: $(cat err)"
grep -qx 'trait from ph.txt, column 1; 2 lines name no one in the pedigree' pheno-nobody/import.log && pass || fail "the log: $(cat pheno-nobody/import.log)"

# Inputs that are not regular files never reach a reader.
mkdir -p phdir
expect 1 "qtshare-import: phdir: expected a regular file, found a directory" --file ok --pheno phdir --out x
expect 1 "qtshare-import: /dev/zero: expected a regular file, found a character device" --file ok --pheno /dev/zero --out x
mkfifo fifo.txt
expect 1 "qtshare-import: fifo.txt: expected a regular file, found a FIFO" --file ok --pheno fifo.txt --out x

# An earlier run's outputs are never mixed with this run's: refused, or
# removed with --force.
printf 'stale\n' > good-ped/result.txt
mkdir -p good-ped/w001 && printf 'stale\n' > good-ped/w001/result.txt
expect 1 "qtshare-import: good-ped: the folder holds the outputs of an earlier run (good-ped/families.tsv and 7 more): give --force to replace them, or choose another --out" --file ok --out good-ped
expect 0 "qtshare-import: 4 individuals in ok.ped" --file ok --out good-ped --force
[ ! -e good-ped/result.txt ] && [ ! -e good-ped/w001 ] && [ -s good-ped/pedigree.dat ] && pass || fail "--force left earlier outputs: $(ls -R good-ped)"
# A folder that another program is writing (flock(1) holds its lock here, as
# a running import or qtshare run does) is refused and left as it was.
if command -v flock >/dev/null; then
  cp good-ped/pedigree.dat held.ped
  run flock good-ped "$import_bin" --file ok --out good-ped --force
  [ "$status" = 1 ] && [ "$(cat err)" = "qtshare-import: good-ped: another program is writing in the folder (an import or a qtshare run): wait for it to end, or choose another --out" ] &&
    cmp -s held.ped good-ped/pedigree.dat && pass || fail "a locked folder: status $status, $(cat err)"
  # ... and so is one with a qtshare run still working in a window folder.
  mkdir -p good-ped/w001
  run flock good-ped/w001 "$import_bin" --file ok --out good-ped --force
  [ "$status" = 1 ] && [ "$(cat err)" = "qtshare-import: good-ped/w001: a qtshare run is working in the folder: wait for it to end, or choose another --out" ] &&
    cmp -s held.ped good-ped/pedigree.dat && pass || fail "a locked window folder: status $status, $(cat err)"
  rmdir good-ped/w001
fi
mkdir -p inside && cp ok.map inside/ && cp ok.ped inside/ && printf 'FID IID t\nF c 1\nF d 2\n' > inside/markers.tsv
expect 1 "qtshare-import: inside/markers.tsv: the input has the name of an output of the import in inside: move it out of the folder or choose another --out" --file inside/ok --pheno inside/markers.tsv --out inside

# VCF
if [ "${QTSHARE_IMPORT_HTSLIB:-1}" = 0 ]; then
  printf "$vcf_header" > hap.vcf
  expect 1 "qtshare-import: hap.vcf: this qtshare-import was built without htslib, so it cannot read VCF or BCF: install Debian's libhts-dev and build again, or convert the file to a PLINK fileset" --vcf hap.vcf --fam ok.fam --out x
  echo "SKIP: the VCF cases need htslib (Debian package libhts-dev)"
else
printf "$vcf_header"'1\t1000\tr1\tA\tG\t.\tPASS\t.\tGT\t0/1\t0/0\t1\t0/0\n' > hap.vcf
expect 1 "qtshare-import: hap.vcf:5: expected a diploid genotype for sample \"c\" at \"r1\", found 1 allele (one allele is read only on X)" --vcf hap.vcf --fam ok.fam --out x
printf "$vcf_header"'1\t1000\tr1\tA\tG\t.\tPASS\t.\tGT\t0/1\t0/0\t0/1\t0/0\n1\t2000\tr2\tC\tT\t.\tPASS\t.\tGT\t0/0\t0/1\t0/3\t0/0\n' > big.vcf
expect 1 "qtshare-import: big.vcf:6: expected allele codes below 2 at \"r2\", found 3" --vcf big.vcf --fam ok.fam --out x
printf "$vcf_header"'1\t1000\tr1\tA\tG\t.\tPASS\t.\tGT\t0/1\t0/0\t0/1\t0/0\n1\t2000\tr2\tC\tC\t.\tPASS\t.\tGT\t0/0\t0/1\t0/1\t0/0\n' > same.vcf
expect 1 "qtshare-import: same.vcf:6: expected alleles (REF, ALT) that differ at \"r2\", found \"C\" twice" --vcf same.vcf --fam ok.fam --out x
# Names the header does not declare, of which htslib only warns: read, and
# counted on standard error and in import.log.
printf "$vcf_header"'1\t1000\tr1\tA\tG\t.\tPASS\t.\tGT\t0/1\t0/0\t0/1\t0/0\n1\t2000\tr2\tC\tT\t.\tPASS\t.\tGT\t0/0\t0/1\t0/1\t0/0\n' > declared.vcf
expect 0 "qtshare-import: 4 individuals in ok.fam, 4 of them among the 4 samples of declared.vcf" --vcf declared.vcf --fam ok.fam --out declared
while IFS='|' read -r name spoil names; do
  sed "$spoil" declared.vcf > "$name.vcf"
  run "$import_bin" --vcf "$name.vcf" --fam ok.fam --out "$name"
  want="warning: $name.vcf: $names): htslib warned of each and read the records"
  [ "$status" = 0 ] && grep -qxF "qtshare-import: $want" err && grep -qxF "$want" "$name/import.log" &&
    cmp -s declared/pedigree.dat "$name/pedigree.dat" && pass || fail "$name: status $status, $(cat err)"
done <<'CASES'
nocontig|/^##contig/d|1 name that the records use is not declared in the header (contig "1"
info|5s/\tPASS\t\.\t/\tPASS\tDP=7\t/|1 name that the records use is not declared in the header (INFO "DP"
filter|6s/\tPASS\t/\tlowq\t/|1 name that the records use is not declared in the header (FILTER "lowq"
all|/^##contig/d; 5s/\tPASS\t\.\tGT\t0\/1\t/\tq10\tDP=7\tGT:AD\t0\/1:3\t/|4 names that the records use are not declared in the header (contig "1", FILTER "q10", INFO "DP", FORMAT "AD"
CASES
sed 's/^F \([fmcd]\) /F \1x /' ok.fam > other.fam
expect 1 "qtshare-import: other.fam:1: expected individuals named like the samples of big.vcf (IID, or FID_IID), found none among its 4 samples (the first is \"f\")" --vcf big.vcf --fam other.fam --out x
printf 'not a variant file\n' > junk.vcf
expect 1 "qtshare-import: junk.vcf:1: expected a VCF or BCF header, found a file of another kind (unknown text)" --vcf junk.vcf --fam ok.fam --out x
printf "$vcf_header" | sed '4s/\tc\td$/\tc\tf/' > dup.vcf
expect 1 "qtshare-import: dup.vcf:4: expected distinct sample names in the #CHROM line, found \"f\" in columns 10 and 13" --vcf dup.vcf --fam ok.fam --out x
{ printf "$vcf_header" | sed '4s/\td$//'; printf '1\t1000\tr1\tA\tG\t.\tPASS\t.\tGT\t0/1\t0/0\t0/1\t0/0\n'; } > few.vcf
expect 1 "qtshare-import: few.vcf:5: expected 12 tab-separated fields (9 and one for each sample the #CHROM line names), found 13: the #CHROM line names fewer samples than the records have columns" --vcf few.vcf --fam ok.fam --out x
{ printf "$vcf_header"; printf '1\t1000\tr1\tA\tG\t.\tPASS\t.\tGT\t0/1\t0/0\t0/1\n'; } > short.vcf
expect 1 "qtshare-import: short.vcf:5: expected 13 tab-separated fields (9 and one for each sample the #CHROM line names), found 12: the record has fewer columns than the #CHROM line names samples" --vcf short.vcf --fam ok.fam --out x
{ printf "$vcf_header" | sed '/^##FORMAT/d'; printf '1\t1000\tr1\tA\tG\t.\tPASS\t.\tGT\t0/1\t0/0\t0/1\t0/0\n'; } > nogt.vcf
expect 1 "qtshare-import: nogt.vcf:3: expected a header line ##FORMAT=<ID=GT,...> declaring the genotypes, found none (the genotypes cannot be read without it)" --vcf nogt.vcf --fam ok.fam --out x
# Positions htslib would read as something else without a word.
for pos in 1e308 nan -5 2000x; do
  printf "$vcf_header"'1\t1000\tr1\tA\tG\t.\tPASS\t.\tGT\t0/1\t0/0\t0/1\t0/0\n1\t%s\tr2\tC\tT\t.\tPASS\t.\tGT\t0/0\t0/1\t0/1\t0/0\n' "$pos" > pos.vcf
  run "$import_bin" --vcf pos.vcf --fam ok.fam --out x
  [ "$status" = 1 ] && grep -q "^qtshare-import: pos.vcf:6: expected a position (POS) of decimal digits that htslib reads as written, found \"$pos\" (read as [0-9]*)\$" err &&
    [ "$(wc -l < err)" = 1 ] && pass || fail "POS $pos: status $status, $(cat err)"
done
mkfifo fifo.vcf
expect 1 "qtshare-import: fifo.vcf: expected a regular file, found a FIFO" --vcf fifo.vcf --fam ok.fam --out x
fi

# People and variant lists, filters, the output folder
printf 'F\n' > people.txt
expect 1 "qtshare-import: people.txt:1: expected 2 fields (family ID, individual ID), found 1" --file ok --keep people.txt --out x
printf 'G nobody\n' > people.txt
expect 1 "qtshare-import: no individual is left after --keep and --remove" --file ok --keep people.txt --out x
printf 'r1 1\n' > places.txt
expect 1 "qtshare-import: places.txt:1: expected 3 fields (variant ID, chromosome, base-pair position), found 2" --file ok --map places.txt --out x
printf 'r1 1 -5\n' > places.txt
expect 1 "qtshare-import: places.txt:1: expected a base-pair position (a whole number of at least 0), found \"-5\"" --file ok --map places.txt --out x
expect 1 "qtshare-import: ok.map: no variant passes the filters" --file ok --maf 0.4 --out x
printf 'not a folder\n' > afile
expect 1 "qtshare-import: afile: cannot write the analysis folder there: it is a file, not a folder" --file ok --out afile
expect 2 "qtshare-import: --maf: expected a frequency of at most 0.5, found \"0.6\"" --file ok --maf 0.6 --out x
expect 2 "qtshare-import: --covar-name and --covar-number go with --covar" --file ok --covar-name age --out x
expect 2 "qtshare-import: give --covar-name or --covar-number, not both" --file ok --covar ok.fam --covar-name a --covar-number 1 --out x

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
