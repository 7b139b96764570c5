// The haplotype-sharing association test with sign-flip permutations.
#pragma once

#include "support/onebased.h"

namespace qt {

// Fills pvalue[1..nmarker] with the per-point p-values and returns the
// overall p-value of the largest statistic.
double test(DRow pvalue);

}  // namespace qt
