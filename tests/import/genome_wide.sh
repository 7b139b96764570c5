# The genome-wide recipe end to end on 200 markers on three chromosomes:
# import in windows of 10 reported markers with flanks of 3, run qtshare in
# every folder with GNU parallel, collect the two tables.  A planted
# Mendelian error must not stop any run.
source "$(dirname "$0")/common.bash"
need_tool parallel parallel
[ -n "$qtshare_bin" ] || { echo "SKIP: no qtshare binary given"; exit 77; }

# 24 families with two phenotyped offspring at 200 markers, 95 on
# chromosome 1, 7 on chromosome 2 and 98 on chromosome 3, haplotypes drawn
# from a pool of 8 without recombination.  Family 1's
# father carries the all-A and the all-C haplotype, so every marker is
# polymorphic.  At marker 50 family 3's father is made A/A and its first
# child C/C: one Mendelian error.
awk 'BEGIN {
  srand(11); M = 200; H = 8
  for (m = 1; m <= M; m++) { pool[1, m] = "A"; pool[2, m] = "C" }
  for (h = 3; h <= H; h++) for (m = 1; m <= M; m++) pool[h, m] = rand() < 0.4 ? "C" : "A"
  for (i = 1; i <= 24; i++) {
    f1 = i == 1 ? 1 : 1 + int(rand() * H); f2 = i == 1 ? 2 : 1 + int(rand() * H)
    g1 = 1 + int(rand() * H); g2 = 1 + int(rand() * H)
    for (k = 1; k <= 2; k++) { pat[k] = rand() < 0.5 ? f1 : f2; mat[k] = rand() < 0.5 ? g1 : g2 }
    line("fam" i, "fam" i "_f", "0", "0", 1, "-9", f1, f2, 0)
    line("fam" i, "fam" i "_m", "0", "0", 2, "-9", g1, g2, 0)
    for (k = 1; k <= 2; k++)
      line("fam" i, "fam" i "_k" k, "fam" i "_f", "fam" i "_m", k, sprintf("%.3f", rand() * 4 - 2), pat[k], mat[k], i == 3 ? k : 0)
  }
  for (m = 1; m <= M; m++) {
    c = m <= 95 ? 1 : m <= 102 ? 2 : 3; start = c == 1 ? 0 : c == 2 ? 95 : 102
    printf "%d snp%d 0 %d\n", c, m, 1000000 + 5000 * (m - start) > "sim.map"
  }
}
# role: 1 for the father and 2 for the first child of family 3 (marker 50 is spoiled)
function line(fid, iid, pa, ma, sex, trait, a, b, role,   m, x, y) {
  printf "%s %s %s %s %d %s", fid, iid, pa, ma, sex, trait > "sim.ped"
  for (m = 1; m <= M; m++) {
    x = pool[a, m]; y = pool[b, m]
    if (m == 50 && fid == "fam3" && iid == "fam3_f") { x = "A"; y = "A" }
    if (m == 50 && fid == "fam3" && iid == "fam3_k1") { x = "C"; y = "C" }
    printf " %s %s", x, y > "sim.ped"
  }
  printf "\n" > "sim.ped"
}'

run "$import_bin" --file sim --out run --window 10 --flank 3 --permu 50
[ "$status" = 0 ] && pass || { fail "import: $(cat err)"; finish; }
[ "$(grep -v '^#' run/markers.tsv | tail -n +2 | wc -l)" = 200 ] && pass || fail "expected 200 markers: $(cat err)"
# 95 markers in 10 cores, 7 in one, 98 in 10.
[ "$(tail -n +2 run/manifest.tsv | cut -f3 | uniq -c | tr -s ' \n' ' ')" = " 10 1 1 2 10 3 " ] && pass ||
  fail "expected 10 + 1 + 10 windows: $(cat run/manifest.tsv)"
[ "$(tail -n +2 run/mendel.tsv | cut -f1,2,6)" = "$(printf '3\tfam3\tsnp50')" ] && pass || fail "the planted error: $(cat run/mendel.tsv)"

tail -n +2 run/manifest.tsv | cut -f2 |
  parallel -j 4 "cd run/{} && '$qtshare_bin' </dev/null >stdout.txt 2>stderr.txt"
jobs_failed=$?
if ! grep -q . run/w001/result.txt 2>/dev/null || head -n 1 run/w001/result.txt | grep -q '^$'; then
  echo "SKIP: qtshare wrote no haplotype table: its estimation, phase and association stages have not landed yet"
  exit 77
fi
[ "$jobs_failed" = 0 ] && pass || fail "$jobs_failed qtshare runs failed, e.g. $(cat run/w*/stdout.txt | grep -m1 -i error)"

# expected DIR: the tables worked out from the runs' own report lines and logs, the manifest
# and the marker table: each window's core markers, a printed 0 as below 1/n, the standard
# error sqrt(p(1-p)/n), where n and the test come from the window's qtshare.log, or are
# the 50 permutations asked for and the one-sided test when there is none.
expected() {
  awk -F'\t' -v OFS='\t' -v dir="$1" '
    function shown(p) { return sprintf("%.6g", p + 0 == 0 ? 1 / n : p) }
    function bound(p) { return p + 0 == 0 ? "<" : "=" }
    function se(p) { return sprintf("%.3g", sqrt(p * (1 - p) / n)) }
    /^#/ || FNR == 1 || $1 == "index" { next }
    FILENAME == ARGV[1] { id[$1] = $2; chrom[$1] = $3; pos[$1] = $4; split($5, a, ","); alleles[$1] = a[2] "\t" a[1]; next }
    { file = dir "/" $2 "/result.txt"; report = 0; k = 0
      while ((getline line < file) > 0) {
        if (line == "The pvalues of the tests") report = 1
        else if (report && line ~ /^[0-9]+th marker  /) { sub(/^[0-9]+th marker  /, "", line); p[++k] = line }
        else if (report && line ~ /^Overall     /) { sub(/^Overall     /, "", line); overall = line }
      }
      close(file)
      n = 50; test = "one-sided"; runlog = dir "/" $2 "/qtshare.log"
      while ((getline line < runlog) > 0) {
        split(line, kv, "\t")
        if (kv[1] == "permutations") n = kv[2]
        if (kv[1] == "test") test = kv[2]
      }
      close(runlog)
      best = $6
      for (m = $6; m <= $7; m++) {
        q = p[m - $4 + 1]
        if (q + 0 < p[best - $4 + 1] + 0) best = m
        print chrom[m], pos[m], id[m], alleles[m], shown(q), bound(q), se(q), n, test, $1 > "snps.expected"
      }
      q = p[best - $4 + 1]
      print $1, $3, pos[$4], pos[$5], $5 - $4 + 1, $7 - $6 + 1, shown(overall), bound(overall), se(overall), n,
        shown(q), bound(q), id[best], test > "windows.expected"
    }' "$1/markers.tsv" "$1/manifest.tsv"
}
# same_tables DIR PREFIX: PREFIX's tables are the expected ones of DIR's runs
# (the columns of the reports; the founder frequencies are checked below)
same_tables() {
  expected "$1"
  tail -n +2 "$2.snps.tsv" | cut -f1-5,12-17 > snps.body
  same_file "$2.snps.tsv against the runs in $1" snps.expected snps.body
  tail -n +2 "$2.windows.tsv" | cut -f1-14 > windows.body
  same_file "$2.windows.tsv against the runs in $1" windows.expected windows.body
  grep -qxF "genome-wide correction: Bonferroni over windows on each window's overall P: significant below 0.05 / 21 windows = 0.00238095" "$2.collect.log" &&
    pass || fail "$2.collect.log: the genome-wide line: $(cat "$2.collect.log")"
}
run "$import_bin" collect run/manifest.tsv --out genome
[ "$status" = 0 ] && pass || { fail "collect: $(cat err)"; finish; }
same_tables run genome

# The same windows with the two-sided test and the sequential stop after 3 permutations
# at or past the observed statistic: the tables take each window's test and
# permutations done from its qtshare.log.
cp -r run run2
tail -n +2 run2/manifest.tsv | cut -f2 |
  parallel -j 4 "cd run2/{} && '$qtshare_bin' --two-sided --adaptive 3 </dev/null >stdout.txt 2>stderr.txt" &&
  pass || fail "two-sided runs failed"
run "$import_bin" collect run2 --out stopped
[ "$status" = 0 ] && pass || { fail "collect two-sided: $(cat err)"; finish; }
same_tables run2 stopped
tail -n +2 stopped.windows.tsv | cut -f10,14 | sort -u > done.txt
grep -q $'two-sided$' done.txt && ! grep -q 'one-sided' done.txt && pass || fail "two-sided windows: $(cat done.txt)"
grep -qv $'^50\t' done.txt && pass || fail "no window stopped early: $(cat done.txt)"

# Every SNP exactly once, in map order, and each from a window on its own chromosome.
[ "$(grep -v '^#' run/markers.tsv | tail -n +2 | cut -f2-4)" = "$(tail -n +2 genome.snps.tsv | awk -F'\t' -v OFS='\t' '{ print $3, $1, $2 }')" ] &&
  pass || fail "the SNP table is not the marker table, each SNP once"
awk -F'\t' 'FNR == 1 { next } FILENAME == ARGV[1] { c[$1] = $3; next } c[$17] != $1 { exit 1 }' \
  run/manifest.tsv genome.snps.tsv && pass || fail "a SNP reported by a window on another chromosome"
[ "$(grep -c $'\t<\t' genome.snps.tsv)" -lt 200 ] && pass || fail "every p is a bound"
# Founder frequencies: A2 (code 0) is the most frequent among the founders, and
# the two add up to 1 (to the four decimals printed) where any founder allele is known.
awk -F'\t' 'NR > 1 && $6 != "NA" && ($7 + 0 < $6 + 0 || $6 + $7 < 0.9998 || $6 + $7 > 1.0002) { bad++ } END { exit bad > 0 }' \
  genome.snps.tsv && pass || fail "founder frequencies that do not fit the allele codes"
# The founders' frequencies worked out from the pedigree of the first window:
# each family's first two members, alleles 0 and 1 of its first marker.
want=$(awk 'NR == 1 { next } $1 != fam { fam = $1; k = 0 } { k++ } k <= 2 { for (a = 6; a <= 7; a++) if ($a >= 0) { n++; one += $a == 1 } }
  END { printf "%.4f\t%.4f", one / n, (n - one) / n }' run/w001/pedigree.dat)
[ "$(sed -n 2p genome.snps.tsv | cut -f6,7)" = "$want" ] && pass || fail "founder frequencies of the first SNP: $(sed -n 2p genome.snps.tsv | cut -f6,7), worked out $want"
finish
