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

}  // namespace qt
