#include "markers.h"

namespace qt::import {

std::vector<Marker> choose_markers(const Families& fam, const std::vector<Variant>& variants,
                                   const Blanked& blanked) {
  std::vector<Marker> out;
  std::vector<bool> seen;
  for (std::size_t v = 0; v < variants.size(); ++v) {
    const Variant& var = variants[v];
    seen.assign(var.alleles.size(), false);
    const auto mark = [&](int member) {
      for (int s = 0; s < 2; ++s) {
        const int a = var.calls[2 * member + s];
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
    Marker m;
    m.variant = static_cast<int>(v);
    for (std::size_t a = 0; a < seen.size(); ++a) {
      m.code_of.push_back(seen[a] ? static_cast<int>(m.alleles.size()) : -1);
      if (seen[a]) m.alleles.push_back(var.alleles[a]);
    }
    if (m.alleles.size() >= 2) out.push_back(std::move(m));
  }
  return out;
}

}  // namespace qt::import
