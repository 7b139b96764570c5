// Sign-flip permutations of the family components, and the p-values they
// give, without keeping the permuted statistics.
#pragma once

#include <vector>

#include "support/onebased.h"

namespace qt {

// The family components of every analysis point: family j's paternal
// component at point p is at (j - 1) * 2 * stride + p - 1 and its maternal
// one `stride` further on; stride >= npoint.
struct Components {
  int stride = 0;
  std::vector<double> z;
  double pat(int j, int p) const { return z[static_cast<std::size_t>(j - 1) * 2 * stride + p - 1]; }
  double mat(int j, int p) const { return z[static_cast<std::size_t>(j - 1) * 2 * stride + stride + p - 1]; }
};

// Runs the permu permutations on the components, drawing 2 * sample numbers
// per permutation from RX, RY, RZ (families in order, paternal first) and
// leaving the states after the last draw.  Fills pvalue[1..npoint] from the
// observed stat[p - 1] and returns the overall p-value for maxstat.
double permutation_pvalues(const Components& c, const std::vector<double>& stat, double maxstat,
                           DRow pvalue);

}  // namespace qt
