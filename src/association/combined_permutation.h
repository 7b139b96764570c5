// The sharing statistic and the allele statistic on the same sign flips.
// Both are sums of family components that flip sign with the same two coin
// tosses per family (which haplotype each parent transmitted), so one set
// of permutations tests either, and the largest of the two at a marker, or
// over all markers, is compared with its own permutation distribution:
// that is what makes the combined p-value valid however the two statistics
// depend on each other.
#pragma once

#include <vector>

#include "association/components.h"
#include "association/permutation.h"
#include "association/sharing_bounds.h"
#include "support/onebased.h"

namespace qt {

// Each statistic's own per-marker p-values over the same permutations
// ([p - 1], p = 1..npoint).
struct MarkerPValues {
  std::vector<double> sharing, allele;
};

// Runs up to options.permu permutations, drawing the signs as
// permutation_test does (2 * sample numbers per permutation from `random`,
// families in order, paternal first) and leaving its states after the last
// permutation done.
// The allele components have one or more columns per marker: marker p's
// are points first[p - 1] + 1 .. first[p] of `allele`, allele_stat[i - 1]
// the observed statistic of point i, and a permutation's allele statistic at
// marker p is the largest size over its columns.
// At marker p a permutation's value is the larger of its sharing statistic
// (its size |T| with options.two_sided) and that allele statistic;
// pvalue[p] compares it with the same value of the observed
// statistics, and the overall p-value compares the largest value over the
// markers, which also decides the sequential stop (options.adaptive).
// `own` gets each statistic's own per-marker p-values.
//
// With bounds, the sharing statistics at its approximate points are known
// only to lie in intervals (as for permutation_test), and so are the values
// built on them; comparisons the intervals leave open are listed in
// `undecided` (points for the per-marker counts, permutations for the
// largest value), exactly as permutation_test lists them.  The allele
// statistics are always exact.
PermutationOutcome combined_permutation_test(const Components& sharing, const Components& allele,
                                             const std::vector<int>& first, const std::vector<double>& sharing_stat,
                                             const std::vector<double>& allele_stat,
                                             const PermutationOptions& options, UniformStream& random, DRow pvalue,
                                             MarkerPValues& own, const StatBounds* bounds = nullptr,
                                             Undecided* undecided = nullptr);

}  // namespace qt
