// The haplotype-sharing association test with sign-flip permutations.
#pragma once

#include <vector>

#include "association/marker_map.h"
#include "association/permutation.h"
#include "association/uniform_stream.h"
#include "haplotype/sample.h"
#include "support/onebased.h"

namespace qt {

// Tests the resolved sample on the map's analysis points with permu
// permutations drawn from `random` (left after the last): fills
// pvalue[1..npoint] with the per-point p-values and returns the overall
// p-value of the largest statistic.
double test(const Sample& s, const MarkerMap& map, DRow pvalue, int permu, UniformStream& random);

// The same with a two-sided comparison or the sequential stop (and
// options.permu permutations); also gives the permutations done.
PermutationOutcome test(const Sample& s, const MarkerMap& map, DRow pvalue, const PermutationOptions& options,
                        UniformStream& random);

// What the test saw at every marker ([p - 1], p = 1..npoint).
struct MarkerStatistics {
  bool allele_test = false;
  std::vector<double> sharing, allele;      // observed statistics, signed (allele empty without the allele test)
  std::vector<double> sharing_p, allele_p;  // each statistic's own p-value over the permutations done
  std::vector<int> informative;             // families with a nonzero paternal or maternal sharing component
};

// The same, keeping the per-marker statistics in `stats`.  With
// allele_test, the allele statistic is tested on the same sign flips, and
// pvalue and the overall p-value are those of the larger of each marker's
// two statistics (the sharing one as options say, the allele one always by
// its size), and of the largest over the markers.  Without it, pvalue and
// the outcome are those of test(s, pvalue, options), bit for bit.
PermutationOutcome test(const Sample& s, const MarkerMap& map, DRow pvalue, const PermutationOptions& options,
                        UniformStream& random, bool allele_test, MarkerStatistics& stats);

}  // namespace qt
