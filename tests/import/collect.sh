# The collector reads finished folders into one table, and refuses folders
# whose run has not finished.  The output files are written here by hand in
# the layout qtshare appends to its haplotype table.
source "$(dirname "$0")/common.bash"

{
  printf '##fileformat=VCFv4.2\n##contig=<ID=chr1>\n##FORMAT=<ID=GT,Number=1,Type=String,Description="Genotype">\n'
  printf '#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tf\tm\tk1\tk2\n'
  for i in 1 2 3 4 5 6; do printf 'chr1\t%d00\tr%d\tA\tC\t.\tPASS\t.\tGT\t0/1\t0/0\t0/1\t0/0\n' "$i" "$i"; done
} > sel.vcf
printf 'F f 0 0 1 -9\nF m 0 0 2 -9\nF k1 f m 1 0.5\nF k2 f m 2 0.25\n' > sel.fam
run "$import_bin" --vcf sel.vcf --fam sel.fam --out win --window 3 --step 2
[ "$status" = 0 ] && pass || fail "import: $(cat err)"

# report DIR OVERALL P...: a finished run's output file
report() {
  local dir=$1 overall=$2 m=0
  shift 2
  { printf 'haplotype table\n1 0.5\n\n\nThe pvalues of the tests\n\n'
    for p in "$@"; do m=$((m + 1)); printf '%dth marker  %s\n' "$m" "$p"; done
    printf 'Overall     %s\n' "$overall"; } > "$dir/result.txt"
}
report win/w001 0.375000 0.250000 0.500000 1.000000
report win/w002 0.050000 0.010000 0.020000 0.030000

# Six markers in windows of 3 moving 2: 1-3, 3-5, 4-6.
cat > expected.tsv <<'TSV'
window	marker	id	chrom	pos	pvalue	overall
1	1	r1	chr1	100	0.250000	0.375000
1	2	r2	chr1	200	0.500000	0.375000
1	3	r3	chr1	300	1.000000	0.375000
2	1	r3	chr1	300	0.010000	0.050000
2	2	r4	chr1	400	0.020000	0.050000
2	3	r5	chr1	500	0.030000	0.050000
3	1	r4	chr1	400	0.700000	0.900000
3	2	r5	chr1	500	0.800000	0.900000
3	3	r6	chr1	600	0.900000	0.900000
TSV
run "$import_bin" collect --out table.tsv win/w002 win/w001
{ head -n 1 expected.tsv; sed -n '5,7p' expected.tsv | sed 's/^2/1/'; sed -n '2,4p' expected.tsv | sed 's/^1/2/'; } > folders.tsv
same_file "collect DIR DIR: windows numbered in the given order" folders.tsv table.tsv

# refuses LINE ARGS...: exit status 1 and this one line on standard error
refuses() {
  local want=$1
  shift
  run "$import_bin" collect "$@"
  [ "$status" = 1 ] && [ "$(cat err)" = "$want" ] && pass || fail "collect $*: status $status: $(cat err)"
}
refuses "qtshare-import: win/w003/result.txt: cannot open it for reading: No such file or directory (has qtshare run in win/w003?)" win/w003
printf 'haplotype table\n' > win/w003/result.txt
refuses "qtshare-import: win/w003/result.txt: expected the report \"The pvalues of the tests\" after the haplotype table, found none: the run in win/w003 has not finished" win/w003
printf 'haplotype table\n\n\nThe pvalues of the tests\n\n1th marker  0.1\n2th marker  0.2\n' > win/w003/result.txt
refuses "qtshare-import: win/w003/result.txt:8: expected \"3th marker  <p-value>\" for marker 3 of 3, found the end of the file: the run in win/w003 has not finished" win/w003
printf '3th marker  0.3\n' >> win/w003/result.txt
refuses "qtshare-import: win/w003/result.txt:9: expected \"Overall     <p-value>\", found the end of the file: the run in win/w003 has not finished" win/w003
refuses "qtshare-import: win/w003/result.txt:9: expected \"Overall     <p-value>\", found the end of the file: the run in win/w003 has not finished" win
report win/w003 0.900000 0.700000 0.800000 0.900000
for manifest in win/manifest.tsv win; do
  run "$import_bin" collect "$manifest"
  [ "$status" = 0 ] && pass || fail "collect $manifest: $(cat err)"
  same_file "collect $manifest" expected.tsv stdout.txt
done
sed -i '3s/^2$/1/' win/w001/parameters
refuses "qtshare-import: win/w001/parameters: analysis type 1: without the association test (2) the run reports no p-values" win/w001
run "$import_bin" collect
[ "$status" = 2 ] && grep -q '^Usage: qtshare-import collect' err && pass || fail "collect without folders: status $status"
finish
