# A .fam line inserted in the middle leaves the .bed's length and padding as
# they were (417 and 418 samples take 105 bytes per SNP), but every later
# sample takes its neighbour's genotypes: the Mendelian error rate gives it
# away, and the import stops.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.bash"
need_tool python3 python3
python3 "$here/ped_to_bed.py" "$here/../../examples/plink/study" study
run "$import_bin" --bfile study --out aligned
[ "$status" = 0 ] && grep -qx "qtshare-import: 0 Mendelian errors (0.00 % of the family-marker pairs)" err &&
  pass || fail "the aligned fileset: status $status: $(cat err)"
{ head -n 200 study.fam; echo "F50 extra 0 0 1 -9"; tail -n +201 study.fam; } > shifted.fam
mv shifted.fam study.fam
run "$import_bin" --bfile study --out shifted
[ "$status" = 1 ] && [ "$(wc -l < err)" = 1 ] &&
  grep -Eq "^qtshare-import: [0-9]+ Mendelian errors in [0-9]+ families \(listed in shifted/mendel.tsv\): [0-9.]+ % of the family-marker pairs, above --max-mendel-rate 0.05: the genotypes look misaligned with the pedigree \(a line added to or missing from the .fam or .ped\?\)$" err &&
  pass || fail "the shifted .fam: status $status: $(cat err)"
[ ! -e shifted/pedigree.dat ] && [ -s shifted/mendel.tsv ] && pass || fail "the shifted .fam wrote a folder, or no report"
# Above the rate given, the import goes on, errors blanked.
run "$import_bin" --bfile study --max-mendel-rate 1 --out accepted
[ "$status" = 0 ] && pass || fail "--max-mendel-rate 1: status $status: $(cat err)"
finish
