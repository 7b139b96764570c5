/*
 * Checks the map order of the variants and decides which variants are too incomplete or too rare.
 * The position and chromosome checks throw at the first violation, naming the line, while the two
 * rate filters only answer yes or no and leave the removal to their caller. Both filters take rows
 * of the variants' calls, two alleles per row.
 */
#include "filters.h"

#include <algorithm>
#include <map>

#include "error.h"

namespace qt::import {
namespace {

bool missing_at(const Variant& v, std::size_t row) { return v.calls[2 * row] < 0 || v.calls[2 * row + 1] < 0; }

std::string named(const Variant& v) { return shown(v.id) + " (line " + std::to_string(v.line) + ")"; }

}  // namespace

// Neighbours are compared first, so by the end of a chromosome its positions are known not to
// decrease. Equal first and last positions then mean that all of them are equal. A chromosome with
// a single variant passes.
std::string check_positions(const std::string& file, const std::vector<Variant>& variants) {
  std::map<std::string, std::size_t> first_of;  // chromosome -> its first variant
  long ties = 0;
  std::string first_tie;
  std::size_t start = 0;
  // v goes one past the end so that the last chromosome is closed by the same code as the others.
  for (std::size_t v = 0; v <= variants.size(); ++v) {
    if (v < variants.size() && v > start && variants[v].chrom == variants[start].chrom) {
      const Variant& a = variants[v - 1];
      const Variant& b = variants[v];
      if (b.pos < a.pos)
        input_error(file, b.line, "positions in map order on chromosome " + shown(b.chrom),
                    std::to_string(b.pos) + " (" + shown(b.id) + ") after " + std::to_string(a.pos) + " (" +
                        shown(a.id) + ")");
      // Pairs are counted, not variants: three variants at one position make two ties.
      if (b.pos == a.pos && ties++ == 0) first_tie = shown(a.id) + " and " + shown(b.id);
      continue;
    }
    // The run of chromosome variants[start].chrom ends before v.
    if (v > start + 1 && variants[v - 1].pos == variants[start].pos)
      input_error(file, variants[start].line,
                  "increasing base-pair positions on chromosome " + shown(variants[start].chrom),
                  "all " + std::to_string(v - start) + " variants from " + named(variants[start]) + " to " +
                      named(variants[v - 1]) + " at position " + std::to_string(variants[start].pos) +
                      ": positions are missing; give them with --map FILE (ID, chromosome, bp)");
    // Must come before variants[v] is read below, as there is no such variant at the end.
    if (v == variants.size()) break;
    // A chromosome already in the map had an earlier run that ended, so its markers are split.
    const auto [it, added] = first_of.emplace(variants[v].chrom, v);
    if (!added)
      input_error(file, variants[v].line, "the markers of each chromosome in one run of lines",
                  "chromosome " + shown(variants[v].chrom) + " again after " + shown(variants[v - 1].chrom));
    start = v;
  }
  if (ties == 0) return "";
  return "warning: " + std::to_string(ties) + " pairs of neighbouring variants share a position (the first: " +
         first_tie + "); qtshare counts no shared length between them";
}

void require_one_chromosome(const std::string& file, const std::vector<Variant>& variants) {
  for (std::size_t v = 1; v < variants.size(); ++v)
    if (variants[v].chrom != variants[0].chrom)
      input_error(file, variants[v].line,
                  "the markers of one chromosome (choose one with --chr, or import in windows with --window)",
                  "chromosome " + shown(variants[v].chrom) + " after " + shown(variants[v - 1].chrom));
}

// The limit itself passes: with 100 rows and a rate of 0.1, 10 missing genotypes are kept and 11
// are too many. With no rows the answer is false.
bool too_missing(const Variant& v, const std::vector<int>& rows, double max_rate) {
  const double n = static_cast<double>(rows.size());
  long missing = 0;
  for (int r : rows) missing += missing_at(v, static_cast<std::size_t>(r));
  return static_cast<double>(missing) > max_rate * n;
}

// Alleles other than the commonest are pooled. With 100 alleles and min_maf 0.05, a variant with 4
// of them is too rare and one with 5 is kept.
bool too_rare(const Variant& v, const std::vector<int>& founder_rows, double min_maf) {
  std::vector<long> count(v.alleles.size(), 0);
  long total = 0;
  for (int r : founder_rows)
    for (int s = 0; s < 2; ++s) {
      const int a = v.calls[2 * static_cast<std::size_t>(r) + s];
      // Alleles count singly here, so a half-missing genotype still adds its known allele, unlike
      // in missing_at.
      if (a >= 0) ++count[a], ++total;
    }
  // Without this a min_maf of 0 would keep an untyped variant, since 0 < 0 is false.
  if (total == 0) return true;
  const long top = *std::max_element(count.begin(), count.end());
  // maf < min_maf in whole numbers: (total - top) / total < min_maf.
  return static_cast<double>(total - top) < min_maf * static_cast<double>(total);
}

}  // namespace qt::import
