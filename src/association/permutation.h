// Sign-flip permutations of the family components, and the p-values they
// give, without keeping the permuted statistics.
#pragma once

#include <vector>

#include "association/components.h"
#include "support/onebased.h"

namespace qt {

// Runs the permu permutations on the components, drawing 2 * sample numbers
// per permutation from RX, RY, RZ (families in order, paternal first) and
// leaving the states after the last draw.  Fills pvalue[1..npoint] from the
// observed stat[p - 1] and returns the overall p-value for maxstat.
double permutation_pvalues(const Components& c, const std::vector<double>& stat, double maxstat, DRow pvalue);

}  // namespace qt
