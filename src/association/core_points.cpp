/*
 * Cuts an inclusive run of points out of components, bounds or plain vectors and renumbers it from
 * 1. The bounds version slices its per-point fields through the other overloads.
 */
#include "association/core_points.h"

#include <algorithm>

namespace qt {

Components point_range(const Components& c, int first, int last) {
  Components r;
  r.sample = c.sample;
  r.npoint = last - first + 1;
  r.groups = r.npoint / 4 + (r.npoint % 4 != 0 ? 1 : 0);
  r.z.assign(static_cast<std::size_t>(r.groups) * r.sample * 8, 0.0);
  for (int p = first; p <= last; ++p)
    for (int j = 1; j <= c.sample; ++j) {
      // A point can change lane: with first = 6, point 6 moves from lane 1 of group 1 to lane 0 of
      // group 0.
      const int q = p - first + 1;
      r.z[r.at(j, q)] = c.pat(j, p);
      r.z[r.at(j, q) + 4] = c.mat(j, p);
    }
  return r;
}

StatBounds point_range(const StatBounds& b, int first, int last) {
  StatBounds r;
  r.approx.assign(b.approx.begin() + (first - 1), b.approx.begin() + last);
  r.es = point_range(b.es, first, last);
  r.eq = point_range(b.eq, first, last);
  r.lo = point_range(b.lo, first, last);
  r.hi = point_range(b.hi, first, last);
  // The source's maxima may come from a point outside the range, so they are not copied.
  for (std::size_t p = 0; p < r.lo.size(); ++p) {
    r.maxlo = std::max(r.maxlo, r.lo[p]);
    r.maxhi = std::max(r.maxhi, r.hi[p]);
  }
  return r;
}

std::vector<double> point_range(const std::vector<double>& v, int first, int last) {
  return {v.begin() + (first - 1), v.begin() + last};
}

}  // namespace qt
