# A genome-wide import in windows: all chromosomes in one manifest, cores
# that report every marker once, flanks cut at the ends of a chromosome, and
# no window that reaches from one chromosome into the next.
source "$(dirname "$0")/common.bash"
need_htslib

# chr1: a1..a10, chr2: b1 b2 (shorter than a window), chr3: c1..c13 with
# positions that start again below chr2's.
{
  printf '##fileformat=VCFv4.2\n##contig=<ID=chr1>\n##contig=<ID=chr2>\n##contig=<ID=chr3>\n##FORMAT=<ID=GT,Number=1,Type=String,Description="Genotype">\n'
  printf '#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tf\tm\tk1\tk2\n'
  row() { printf '%s\t%d\t%s\tA\tC\t.\tPASS\t.\tGT\t0/1\t0/0\t0/1\t0/0\n' "$1" "$2" "$3"; }
  for i in $(seq 1 10); do row chr1 $((1000 * i)) a$i; done
  for i in 1 2; do row chr2 $((1000 * i)) b$i; done
  for i in $(seq 1 13); do row chr3 $((500 * i)) c$i; done
} > genome.vcf
printf 'F f 0 0 1 -9\nF m 0 0 2 -9\nF k1 f m 1 0.5\nF k2 f m 2 0.25\n' > genome.fam

run "$import_bin" --vcf genome.vcf --fam genome.fam --window 4 --flank 1 --out g
[ "$status" = 0 ] && pass || { fail "import: $(cat err)"; finish; }
# Cores of at most 4: chr1's 10 markers are 4 + 3 + 3, chr3's 13 are 4 + 3 + 3 + 3, chr2 is
# one window; each window adds one marker on either side where its chromosome has one.
cat > manifest.expected <<'TSV'
window	folder	chrom	first	last	core_first	core_last	first_id	last_id
1	w001	chr1	1	5	1	4	a1	a5
2	w002	chr1	4	8	5	7	a4	a8
3	w003	chr1	7	10	8	10	a7	a10
4	w004	chr2	11	12	11	12	b1	b2
5	w005	chr3	13	17	13	16	c1	c5
6	w006	chr3	16	20	17	19	c4	c8
7	w007	chr3	19	23	20	22	c7	c11
8	w008	chr3	22	25	23	25	c10	c13
TSV
same_file "the manifest" manifest.expected g/manifest.tsv
[ "$(grep -v '^#' g/markers.tsv | tail -n +2 | cut -f2 | tr '\n' ' ')" = "$(printf 'a%d ' $(seq 1 10))b1 b2 $(printf 'c%d ' $(seq 1 13))" ] &&
  pass || fail "the top-level marker table: $(cut -f2 g/markers.tsv | tr '\n' ' ')"
[ "$(sed -n 11p g/w008/parameters)" = "5000 5500 6000 6500" ] && pass || fail "window 8 positions: $(sed -n 11p g/w008/parameters)"
[ "$(sed -n 9p g/w004/parameters)" = 2 ] && pass || fail "window 4 has chr2's two markers: $(cat g/w004/parameters)"
# Every window folder holds markers first..last of the top-level table, all on the manifest's
# chromosome; the cores together report each marker exactly once.
for w in $(tail -n +2 g/manifest.tsv | cut -f2); do
  awk -F'\t' -v w="$w" '/^#/ || FNR == 1 || $1 == "index" { next }
    FILENAME == ARGV[1] { id[$1] = $2; chrom[$1] = $3; next }
    FILENAME == ARGV[2] { if ($2 == w) { first = $4; last = $5; c = $3 } next }
    { n = first + $1 - 1; if (n > last || $2 != id[n] || $3 != c) bad = 1; count++ }
    END { exit bad || count != last - first + 1 }' g/markers.tsv g/manifest.tsv "g/$w/markers.tsv" &&
    pass || fail "$w/markers.tsv is not its span of the marker table"
done
awk -F'\t' 'NR > 1 { for (m = $6; m <= $7; m++) seen[m]++ }
  END { for (m = 1; m <= 25; m++) if (seen[m] != 1) exit 1 }' g/manifest.tsv && pass || fail "cores report each marker once"

# One chromosome of a genome-wide file; a window larger than every chromosome.
run "$import_bin" --vcf genome.vcf --fam genome.fam --chr 3 --window 6 --out one
[ "$(tail -n +2 one/manifest.tsv | cut -f3-7 | tr '\t\n' ', ')" = "chr3,1,5,1,5 chr3,6,9,6,9 chr3,10,13,10,13 " ] &&
  pass || fail "chr3 in cores of at most 6: $(cat one/manifest.tsv)"
run "$import_bin" --vcf genome.vcf --fam genome.fam --window 20 --flank 5 --out whole
[ "$(tail -n +2 whole/manifest.tsv | cut -f3-7 | tr '\t\n' ', ')" = "chr1,1,10,1,10 chr2,11,12,11,12 chr3,13,25,13,25 " ] &&
  pass || fail "a window per chromosome: $(cat whole/manifest.tsv)"

# expect STATUS LINE ARGS...: that exit status, and this first line on standard error
expect() {
  local status_wanted=$1 want=$2
  shift 2
  run "$import_bin" "$@"
  [ "$status" = "$status_wanted" ] && [ "$(head -n 1 err)" = "$want" ] && pass || fail "$*: status $status: $(head -n 1 err)"
}
expect 2 "qtshare-import: --step is replaced by --flank: windows of W reported markers with F markers of context on each side report every marker once" \
  --vcf genome.vcf --fam genome.fam --window 4 --step 2 --out x
expect 2 "qtshare-import: --flank goes with --window" --vcf genome.vcf --fam genome.fam --flank 2 --out x
expect 2 "qtshare-import: --flank: expected a whole number of at least 0, found \"-1\"" --vcf genome.vcf --fam genome.fam --window 4 --flank -1 --out x
expect 1 "qtshare-import: genome.vcf:17: expected the markers of one chromosome (choose one with --chr, or import in windows with --window), found chromosome \"chr2\" after \"chr1\"" \
  --vcf genome.vcf --fam genome.fam --out x
# A chromosome must come in one run of lines: windows could not keep it whole otherwise.
{ head -n 17 genome.vcf; tail -n 13 genome.vcf; sed -n 18p genome.vcf; } > split.vcf
expect 1 "qtshare-import: split.vcf:31: expected the markers of each chromosome in one run of lines, found chromosome \"chr2\" again after \"chr3\"" \
  --vcf split.vcf --fam genome.fam --window 4 --out x
finish
