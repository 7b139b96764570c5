#include "markers.h"

#include <algorithm>
#include <numeric>

namespace qt::import {

const char* const kCodingRule =
    "allele codes: 0 = the allele most frequent among the founders (people whose father and mother are both 0), "
    "then by falling count, ties by allele name (byte order); the same codes from .bed, .ped and VCF/BCF input";

std::vector<Marker> choose_markers(const Families& fam, const std::vector<Variant>& variants, const Blanked& blanked,
                                   const std::vector<int>& founder_rows) {
  std::vector<Marker> out;
  std::vector<bool> seen;
  std::vector<long> count;
  for (std::size_t v = 0; v < variants.size(); ++v) {
    const Variant& var = variants[v];
    seen.assign(var.alleles.size(), false);
    const auto mark = [&](int member) {
      for (int s = 0; s < 2; ++s) {
        const int a = allele_of(var, fam.members[member], s);
        if (a >= 0) seen[a] = true;
      }
    };
    for (std::size_t i = 0; i < fam.families.size(); ++i) {
      if (blanked.count({static_cast<int>(i), static_cast<int>(v)}) > 0) continue;
      const Family& f = fam.families[i];
      mark(f.father);
      mark(f.mother);
      for (int c : f.offspring) mark(c);
    }
    count.assign(var.alleles.size(), 0);
    for (int row : founder_rows)
      for (int s = 0; s < 2; ++s) {
        const int a = var.calls[2 * static_cast<std::size_t>(row) + s];
        if (a >= 0) ++count[a];
      }
    std::vector<int> order;
    for (std::size_t a = 0; a < seen.size(); ++a)
      if (seen[a]) order.push_back(static_cast<int>(a));
    if (order.size() < 2) continue;
    std::sort(order.begin(), order.end(), [&](int a, int b) {
      if (count[a] != count[b]) return count[a] > count[b];
      if (var.alleles[a] != var.alleles[b]) return var.alleles[a] < var.alleles[b];
      return a < b;
    });
    Marker m;
    m.variant = static_cast<int>(v);
    m.code_of.assign(var.alleles.size(), -1);
    for (std::size_t c = 0; c < order.size(); ++c) {
      m.code_of[order[c]] = static_cast<int>(c);
      m.alleles.push_back(var.alleles[order[c]]);
    }
    out.push_back(std::move(m));
  }
  return out;
}

}  // namespace qt::import
