// Configuration weight: the probability weight of one phased family
// configuration (father haplotypes a, b; mother haplotypes c, d) under the
// haplotype frequencies p, the parents' haplotypes drawn independently.
#pragma once

#include "support/onebased.h"

namespace qt {

// 2 * gf * gm, with gf = p[a] p[b] (doubled when a != b) and gm likewise, and
// halved when both parents carry the same unordered pair.  Haplotypes are
// compared by number.  The order of operations is fixed: results must agree
// to the bit wherever the weight is used (EM, pruning, phase resolution).
//
// On the X chromosome a father carries one haplotype (a, and b = a): his
// genotype has probability p[a], and the parents are no longer exchangeable,
// so the weight is p[a] times the mother's gm, never halved.
inline double cfgweight(int a, int b, int c, int d, CDRow p, bool x_chromosome) {
  if (x_chromosome) {
    double gm = p[c] * p[d];
    if (c != d) gm = gm + gm;
    return p[a] * gm;
  }
  double gf = p[a] * p[b];
  if (a != b) gf = gf + gf;
  double gm = p[c] * p[d];
  if (c != d) gm = gm + gm;
  double w = gf * gm;
  w = w + w;
  if ((a == c && b == d) || (a == d && b == c)) w = w / 2.0;
  return w;
}

}  // namespace qt
