// The haplotype-sharing association test with sign-flip permutations.
#pragma once

#include "haplotype/sample.h"
#include "support/onebased.h"

namespace qt {

// Tests the resolved sample: fills pvalue[1..npoint] with the per-point
// p-values and returns the overall p-value of the largest statistic.
double test(const Sample& s, DRow pvalue);

}  // namespace qt
