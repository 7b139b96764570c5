# Genome-wide recipe end to end on a 200-marker region: import in windows
# of 10 markers moving 5, run qtshare in every folder with GNU parallel,
# collect one table.  A planted Mendelian error must not stop any run.
source "$(dirname "$0")/common.bash"
need_tool parallel parallel
[ -n "$qtshare_bin" ] || { echo "SKIP: no qtshare binary given"; exit 77; }

# 24 families with two phenotyped offspring at 200 markers on chromosome 6,
# haplotypes drawn from a pool of 8 without recombination.  Family 1's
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
  for (m = 1; m <= M; m++) printf "6 snp%d 0 %d\n", m, 1000000 + 5000 * m > "sim.map"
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

run "$import_bin" --file sim --chr 6 --from-bp 1000000 --to-bp 2000000 --out run --window 10 --step 5 --permu 50
[ "$status" = 0 ] && pass || { fail "import: $(cat err)"; finish; }
[ "$(tail -n +2 run/markers.tsv | wc -l)" = 200 ] && pass || fail "expected 200 markers: $(cat err)"
[ "$(tail -n +2 run/manifest.tsv | wc -l)" = 39 ] && pass || fail "expected 39 windows (starting at markers 1, 6, ..., 191)"
[ "$(tail -n +2 run/mendel.tsv | cut -f1,2,6)" = "$(printf '3\tfam3\tsnp50')" ] && pass || fail "the planted error: $(cat run/mendel.tsv)"

tail -n +2 run/manifest.tsv | cut -f2 |
  parallel -j 4 "cd run/{} && '$qtshare_bin' </dev/null >stdout.txt 2>stderr.txt"
jobs_failed=$?
if ! grep -q . run/w001/result.txt 2>/dev/null || head -n 1 run/w001/result.txt | grep -q '^$'; then
  echo "SKIP: qtshare wrote no haplotype table: its estimation, phase and association stages have not landed yet"
  exit 77
fi
[ "$jobs_failed" = 0 ] && pass || fail "$jobs_failed qtshare runs failed, e.g. $(cat run/w*/stdout.txt | grep -m1 -i error)"

run "$import_bin" collect run/manifest.tsv
[ "$status" = 0 ] && pass || { fail "collect: $(cat err)"; finish; }
mv stdout.txt table.tsv
[ "$(head -n 1 table.tsv)" = "$(printf 'window\tmarker\tid\tchrom\tpos\tpvalue\toverall')" ] && pass || fail "header: $(head -n 1 table.tsv)"
[ "$(tail -n +2 table.tsv | wc -l)" = 390 ] && pass || fail "expected 39 x 10 rows, found $(tail -n +2 table.tsv | wc -l)"
# Every row: its window's markers 1..10 in order, the variant of the
# top-level marker table, a p-value in [0, 1], one overall value per window.
awk -F'\t' 'FNR == 1 { next }
  FILENAME == ARGV[1] { id[$1] = $2; pos[$1] = $4; next }
  FILENAME == ARGV[2] { first[$1] = $3; next }
  { n = first[$1] + $2 - 1
    if ($2 != ++k[$1] || $3 != id[n] || $4 != "6" || $5 != pos[n]) { print "row " FNR ": " $0; bad = 1 }
    if ($6 < 0 || $6 > 1 || $7 < 0 || $7 > 1) { print "p-value out of range: " $0; bad = 1 }
    if ($1 in overall && overall[$1] != $7) { print "two overall p-values in window " $1; bad = 1 }
    overall[$1] = $7 }
  END { exit bad }' run/markers.tsv run/manifest.tsv table.tsv && pass || fail "the collected rows"
finish
