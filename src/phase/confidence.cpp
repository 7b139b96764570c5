/*
 * Weighs each family's configurations by the current frequencies and counts the families where one
 * configuration dominates.
 */
#include "phase/confidence.h"

#include "haplotype/cfgweight.h"

namespace qt {

double phase_confident_share(const HapTable& t, bool x_chromosome) {
  const CfgTable& c = t.cfg;
  const int families = c.families();
  if (families < 1) return 1;
  int confident = 0;
  for (int i = 1; i <= families; ++i) {
    double total = 0, best = 0;
    for (int j = 1; j <= c.n[i]; ++j) {
      const double w = cfgweight(c.ff[i][j], c.fs[i][j], c.mf[i][j], c.ms[i][j], t.freq, x_chromosome);
      total += w;
      if (w > best) best = w;
    }
    // Weights 6 and 2 fail, as 6 < 7.2; without total > 0, all-zero weights would pass as 0 >= 0.
    if (total > 0 && best >= kConfidentPosterior * total) ++confident;
  }
  return static_cast<double>(confident) / families;
}

}  // namespace qt
