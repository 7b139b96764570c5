// Sharing scores from exact sums.  A shared length is a left extent plus a
// right extent, and the two do not depend on each other, so a score is the
// sum of the left extents plus the sum of the right extents over every
// reference haplotype.  Both sums are taken for all haplotypes at once, in
// exact integer arithmetic on the positions' binary grid, by one positional
// sweep from the left end of the map and one from the right end: time linear
// in haplotypes and markers.
//
// The scores the method adds step by step round once a running sum passes
// 2^53 grid units.  Below that they are exact, and the swept score is theirs
// bit for bit; above it, error() bounds how far the step-by-step score can
// lie from the swept one.
#pragma once

#include <vector>

#include "association/roles.h"

namespace qt {

struct SweptScores {
  // False when the positions do not fit the integer grid (or a position is
  // -0): then no score was computed.
  bool usable = false;
  // score[(p - 1) * count + d], the layout of sharing_scores.
  std::vector<double> score;
  // exact[p - 1]: every score of point p is the step-by-step one, bit for bit.
  std::vector<unsigned char> exact;
  // |step-by-step score - score| <= rate * (|score| + slack[p - 1]) at a
  // point that is not exact; slack covers extents of either sign on maps
  // whose positions do not increase along the map (0 where they do).
  double rate = 0;
  std::vector<double> slack;

  double error(int p, double s) const { return exact[p - 1] ? 0.0 : rate * ((s < 0 ? -s : s) + slack[p - 1]); }
};

// The scores of every distinct haplotype of the set at every analysis point.
SweptScores swept_scores(const RoleHaplotypes& set);

// The step-by-step kernel's scores, bit for bit, at the given points only
// (each in 1..npoint), written into score in the layout of sharing_scores.
// The run every haplotype shares with every other around a point comes from
// the sweeps' orders at that point, so that a point costs time in haplotypes
// times references; the kernel walks every marker for every pair, which for
// a few points of a large sample costs far more.
void stepwise_scores_at(const RoleHaplotypes& set, const std::vector<int>& points, std::vector<double>& score);

// Whether stepwise_scores_at is the cheaper way to the step-by-step scores
// at `points` points of the set (both give the same bits).
bool stepwise_pays(const RoleHaplotypes& set, std::size_t points);

}  // namespace qt
