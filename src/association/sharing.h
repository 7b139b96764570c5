// Sharing scores: for every distinct haplotype h and analysis point p, the
// total shared segment length of h with the parental haplotypes of every
// family, summed in the method's order (families in order, and within a
// family its offspring 1's four roles, (((0 + L1) + L2) + L3) + L4).
#pragma once

#include <vector>

#include "association/roles.h"

namespace qt {

// k0 for an analysis point at x: 1 if x <= mdist[1], else the first m in
// 2..nmarker with mdist[m-1] < x <= mdist[m], else 1.
int interval_end(const MarkerMap& map, double x);

// score[(p - 1) * set.count + d] for points p = 1..npoint (positions loc1)
// and haplotypes d = 0..set.count-1, over the markers mdist[1..nmarker] (all
// of set.map).
std::vector<double> sharing_scores(const RoleHaplotypes& set);

// The same rows for the given points only (each in 1..npoint, increasing),
// written into score (laid out as above); the other rows are left as they are.
void sharing_scores_at(const RoleHaplotypes& set, const std::vector<int>& points, std::vector<double>& score);

}  // namespace qt
