// A test over some of the analysis points: a window's core markers, whose
// flanks give the estimation and the phase their context and are tested as
// the core of the neighbouring windows.  The family components of the core
// are copied into components of their own, so that the permutations add and
// compare nothing at the flanks; each point's sums are the same family terms
// added in the same family order wherever its lane lies, so every count at a
// core point is the count of the test over all points.
#pragma once

#include <vector>

#include "association/components.h"
#include "association/permutation.h"
#include "association/sharing_bounds.h"

namespace qt {

// True when options restrict the test to part of the npoint points.
inline bool tests_part(const PermutationOptions& options, int npoint) {
  return options.core_first > 0 && !(options.core_first == 1 && options.core_last == npoint);
}

// Points first..last (1-based) of c as points 1..last - first + 1.
Components point_range(const Components& c, int first, int last);

// The bounds of points first..last, their largest observed statistic among them.
StatBounds point_range(const StatBounds& b, int first, int last);

// Elements first - 1 .. last - 1 of v.
std::vector<double> point_range(const std::vector<double>& v, int first, int last);

}  // namespace qt
