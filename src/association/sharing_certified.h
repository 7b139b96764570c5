// The sharing test's p-values from swept scores, each comparison certified to
// come out as in the step-by-step order, or the point recomputed in that
// order.
#pragma once

#include <functional>
#include <vector>

#include "association/components.h"
#include "association/permutation.h"
#include "association/roles.h"
#include "haplotype/sample.h"
#include "support/onebased.h"

namespace qt {

// How a run went, for the benchmarks.
struct CertifiedRun {
  bool swept = false;    // the positions fitted the grid
  int exact_points = 0;  // points whose swept scores are the step-by-step ones
  int recomputed = 0;    // points recomputed in the step-by-step order
  int by_orders = 0;     // of them, through the sweeps' orders (stepwise_scores_at)
  int rounds = 0;        // permutation passes
};

// The permutation test on the sample's sharing statistics: fills
// pvalue[1..npoint] and returns the overall p-value and the permutations
// done, as on the step-by-step scores, drawing from `random` and leaving its
// states after the last permutation done; stops the run as that test does
// when a statistic is not a finite number.
PermutationOutcome certified_test(const Sample& s, const RoleHaplotypes& set, const PermutationOptions& options,
                                  UniformStream& random, DRow pvalue, CertifiedRun* run = nullptr);

// One round's permutations on the sharing components c and their observed
// statistics stat: with bounds null every point is exact; otherwise the
// round lists in *undecided what the intervals left open, as the bounded
// permutation_test does.  The round draws from `random`, which each round
// starts at the same states.
using PermutationRound =
    std::function<PermutationOutcome(const Components& c, const std::vector<double>& stat, const StatBounds* bounds,
                                     Undecided* undecided, UniformStream& random)>;

// The same with the permutations run by `round` (every round of the
// certification: the last one's outcome is returned); a round that compares
// more than the sharing statistics must compare them as permutation_test
// does where they decide.
PermutationOutcome certified_test(const Sample& s, const RoleHaplotypes& set, const PermutationOptions& options,
                                  UniformStream& random, DRow pvalue, CertifiedRun* run, const PermutationRound& round);

}  // namespace qt
