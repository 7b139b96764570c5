// The haplotype-sharing association test with sign-flip permutations.
#pragma once

#include "association/permutation.h"
#include "haplotype/sample.h"
#include "support/onebased.h"

namespace qt {

// Tests the resolved sample: fills pvalue[1..npoint] with the per-point
// p-values and returns the overall p-value of the largest statistic.
double test(const Sample& s, DRow pvalue);

// The same with a two-sided comparison or the sequential stop; also gives
// the permutations done.
PermutationOutcome test(const Sample& s, DRow pvalue, const PermutationOptions& options);

}  // namespace qt
