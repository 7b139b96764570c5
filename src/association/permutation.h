// Sign-flip permutations of the family components, and the p-values they
// give, without keeping the permuted statistics.
#pragma once

#include <vector>

#include "association/components.h"
#include "association/uniform_stream.h"
#include "association/sharing_bounds.h"
#include "support/onebased.h"

namespace qt {

// How the permuted statistics are compared with the observed ones.
struct PermutationOptions {
  // Compare |T| with the permutations' |T|, and the largest |T| over the
  // points with each permutation's largest |T|.  Valid because every
  // family's components are symmetric in sign under the null.
  bool two_sided = false;
  // Besag and Clifford's sequential p-value: stop after the first
  // permutation at which the overall tally (a larger largest statistic
  // counts 1, an equal one 1/2, as in the p-value) reaches `adaptive`;
  // 0 runs all permu permutations.
  int adaptive = 0;
  // The permutations to run (the parameters' permu); with adaptive, the most.
  int permu = 0;
  // The points tested, core_first..core_last (1-based): the overall
  // statistic, its permutations and the sequential stop take these points
  // only, and the p-values of the others are NaN (not tested).  0 tests
  // every point.
  int core_first = 0, core_last = 0;
};

struct PermutationOutcome {
  double overall = 0;  // the overall p-value
  int done = 0;        // permutations done: permu unless the sequential stop came first
};

// Runs up to options.permu permutations on the components, drawing 2 *
// sample numbers per permutation from `random` (families in order, paternal
// first) and leaving its states after the last draw of the last permutation
// done.  Fills pvalue[1..npoint] from the observed stat[p - 1] over the
// permutations done.  The draws, and so every count, are those of one pass in
// permutation order at any thread count; a run that does not stop early
// gives the p-values of a full run bit for bit.
PermutationOutcome permutation_test(const Components& c, const std::vector<double>& stat,
                                    const PermutationOptions& options, UniformStream& random, DRow pvalue);

// What the bounds left undecided: the points (1..npoint) where a permuted
// statistic could not be placed against the observed one, and the
// permutations (0-based) whose largest statistic could not be placed
// against the observed largest.
struct Undecided {
  std::vector<int> points, permutations;
  bool any() const { return !points.empty() || !permutations.empty(); }
};

// The same test with the statistics of the approximate points of `bounds`
// known only to lie in intervals: each comparison counts as the
// step-by-step order makes it where the intervals decide it, and is listed
// in `undecided` otherwise; then the p-values of its point (or all of them,
// and the sequential stop, for a maximum) are not the step-by-step ones.
PermutationOutcome permutation_test(const Components& c, const std::vector<double>& stat,
                                    const PermutationOptions& options, UniformStream& random, DRow pvalue,
                                    const StatBounds& bounds, Undecided& undecided);

// The one-sided test over all permu permutations; returns the overall
// p-value for maxstat, the largest of stat.
double permutation_pvalues(const Components& c, const std::vector<double>& stat, double maxstat, int permu,
                           UniformStream& random, DRow pvalue);

// Blocks of `size` that hold `count` permutations, rounded up without
// overflowing for counts near the largest int.
inline int blocks_of(int count, int size) { return count / size + (count % size != 0 ? 1 : 0); }

}  // namespace qt
