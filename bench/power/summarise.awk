# Summarises the power study's replicate rows (power.sh, replicate.sh): per
# cell (kind, design, window, flank, effect, families; in that order of
# kinds: null, common, minor, untyped, haplotype, multiallelic) and test, the share of
# replicates with p < 0.05 and its standard error sqrt(share (1 - share) / n),
# as "k/n share+-SE"; a test not run shows "-", failed runs are counted apart.
# The last columns: the median share of phase-confident families and the
# mean seconds of a replicate (all of its runs).
#
#   awk -f summarise.awk results.tsv [more.tsv ...]
#   awk -v markdown=1 -f summarise.awk ...   (a Markdown table: share +- SE)
BEGIN { FS = "\t"; ntests = split("one_sided two_sided allele allele_two_sided plink_bonferroni within_bonferroni", tests, " ") }
FNR == 1 { for (i = 1; i <= NF; i++) col[$i] = i; next }
{
  # Rows of a study that tested the core alone (a column core of 1) are
  # cells of their own.
  core = ("core" in col) && $col["core"] == 1
  cell = $col["kind"] FS $col["design"] FS $col["window"] (core ? " core" : "") FS $col["flank"] FS $col["effect"] FS $col["families"]
  if (!(cell in seen)) { seen[cell] = 1; order[++ncells] = cell }
  reps[cell]++
  for (t = 1; t <= ntests; t++) {
    v = $col[tests[t]]
    if (v == "NA") continue
    if (v == "failed" || v == "") { failed[cell, t]++; continue }
    n[cell, t]++
    if (v + 0 < 0.05) k[cell, t]++
  }
  pc = $col["phase_confident"]
  if (pc != "NA" && pc != "") confident[cell, ++nconf[cell]] = pc + 0
  secs[cell] += $col["seconds"]
}
function median(cell,    m, i, j, v, a) {
  m = nconf[cell]
  if (!m) return "NA"
  for (i = 1; i <= m; i++) a[i] = confident[cell, i]
  for (i = 2; i <= m; i++) { v = a[i]; for (j = i - 1; j >= 1 && a[j] > v; j--) a[j + 1] = a[j]; a[j + 1] = v }
  return sprintf("%.3f", m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2)
}
# Cells in the order of kinds, designs (trios first), windows and flanks.
function rank(cell,    f) {
  split(cell, f, FS)
  return sprintf("%d %d %06d %06d %s", kind_rank[f[1]], f[2] != "trios", f[3], f[4], cell)
}
function sort_cells(    i, j, v) {
  split("null common minor untyped haplotype multiallelic", kinds, " ")
  for (i = 1; i in kinds; i++) kind_rank[kinds[i]] = i
  for (i = 2; i <= ncells; i++) {
    v = order[i]
    for (j = i - 1; j >= 1 && rank(order[j]) > rank(v); j--) order[j + 1] = order[j]
    order[j + 1] = v
  }
}
function markdown_table(    c, cell, f, t, m, p) {
  print "| effect | families | window | effect size | one-sided | two-sided | --allele-test | --allele-test --two-sided | PLINK --qfam-total | PLINK --qfam | phase confident |"
  print "|---|---|---|---|---|---|---|---|---|---|---|"
  for (c = 1; c <= ncells; c++) {
    cell = order[c]
    split(cell, f, FS)
    printf "| %s | %s | %s + 2 x %s | %s |", f[1], f[2] == "sibs" ? "2 offspring" : f[2], f[3], f[4], f[5]
    for (t = 1; t <= ntests; t++) {
      m = n[cell, t]
      if (!m) { printf " - |"; continue }
      p = k[cell, t] / m
      printf " %.3f ± %.3f%s |", p, sqrt(p * (1 - p) / m), m != reps[cell] ? " (" m ")" : ""
    }
    printf " %s |\n", median(cell)
  }
}
END {
  sort_cells()
  if (markdown) { markdown_table(); exit }
  printf "%-12s %-5s %6s %5s %6s %8s", "kind", "design", "window", "flank", "effect", "families"
  for (t = 1; t <= ntests; t++) printf " %-21s", tests[t]
  printf " %9s %7s\n", "confident", "seconds"
  for (c = 1; c <= ncells; c++) {
    cell = order[c]
    split(cell, f, FS)
    printf "%-12s %-5s %6s %5s %6s %8s", f[1], f[2], f[3], f[4], f[5], f[6]
    for (t = 1; t <= ntests; t++) {
      m = n[cell, t]
      if (!m) { printf " %-21s", failed[cell, t] ? failed[cell, t] " failed" : "-"; continue }
      p = k[cell, t] / m
      s = sprintf("%d/%d %.3f+-%.3f", k[cell, t], m, p, sqrt(p * (1 - p) / m))
      if (failed[cell, t]) s = s " (" failed[cell, t] " failed)"
      printf " %-21s", s
    }
    printf " %9s %7.2f\n", median(cell), secs[cell] / reps[cell]
  }
}
