/*
 * Goes through the variants one at a time: marks the alleles carried by family members outside the
 * blanked families, sorts them by founder count and numbers them in that order. choose_markers
 * first turns the set of blanked pairs into one list per variant, then keeps what choose_marker
 * accepts. Marking and counting look at different people, so a kept allele may have a founder
 * count of 0.
 */
#include "markers.h"

#include <algorithm>
#include <numeric>

namespace qt::import {

const char* const kCodingRule =
    "allele codes: 0 = the allele most frequent among the founders (people whose father and mother are both 0), "
    "then by falling count, ties by allele name (byte order); the same codes from .bed, .ped and VCF/BCF input";

bool choose_marker(const Families& fam, const Variant& var, int variant, const std::vector<int>& blanked,
                   const std::vector<int>& founder_rows, Marker& m) {
  std::vector<bool> seen(var.alleles.size(), false);
  const auto mark = [&](int member) {
    for (int s = 0; s < 2; ++s) {
      const int a = allele_of(var, fam.members[member], s);
      if (a >= 0) seen[a] = true;
    }
  };
  // One cursor is enough only because blanked is increasing: with {2, 0} it would wait at 2 and
  // family 0 would be marked.
  auto next_blank = blanked.begin();
  for (std::size_t i = 0; i < fam.families.size(); ++i) {
    if (next_blank != blanked.end() && *next_blank == static_cast<int>(i)) {
      ++next_blank;
      continue;
    }
    const Family& f = fam.families[i];
    mark(f.father);
    mark(f.mother);
    for (int c : f.offspring) mark(c);
  }
  std::vector<long> count(var.alleles.size(), 0);
  for (int row : founder_rows)
    for (int s = 0; s < 2; ++s) {
      const int a = var.calls[2 * static_cast<std::size_t>(row) + s];
      if (a >= 0) ++count[a];
    }
  std::vector<int> order;
  for (std::size_t a = 0; a < seen.size(); ++a)
    if (seen[a]) order.push_back(static_cast<int>(a));
  if (order.size() < 2) return false;
  // Alleles G, A, C with founder counts 3, 10, 3 sort to A, C, G, so code_of becomes {2, 0, 1}.
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    if (count[a] != count[b]) return count[a] > count[b];
    if (var.alleles[a] != var.alleles[b]) return var.alleles[a] < var.alleles[b];
    return a < b;
  });
  m = Marker();
  m.variant = variant;
  m.code_of.assign(var.alleles.size(), -1);
  for (std::size_t c = 0; c < order.size(); ++c) {
    m.code_of[order[c]] = static_cast<int>(c);
    m.alleles.push_back(var.alleles[order[c]]);
  }
  return true;
}

std::vector<Marker> choose_markers(const Families& fam, const std::vector<Variant>& variants, const Blanked& blanked,
                                   const std::vector<int>& founder_rows) {
  // The set is sorted by family first, so each list comes out increasing, as choose_marker needs.
  std::vector<std::vector<int>> blanked_at(variants.size());
  for (const auto& [family, variant] : blanked) blanked_at[variant].push_back(family);
  std::vector<Marker> out;
  for (std::size_t v = 0; v < variants.size(); ++v) {
    Marker m;
    if (choose_marker(fam, variants[v], static_cast<int>(v), blanked_at[v], founder_rows, m)) out.push_back(std::move(m));
  }
  return out;
}

}  // namespace qt::import
