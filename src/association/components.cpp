/*
 * Turns haplotype scores into paternal and maternal family components, reduces those to one
 * observed statistic per point, and checks that they stay finite. The component table built first
 * is the input of both later steps. Points run in parallel, but one thread adds a point's terms in
 * family order, so results don't depend on the thread count.
 */
#include "association/components.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "support/fail.h"


namespace qt {

Components family_components(const Sample& s, const RoleHaplotypes& set, const std::vector<double>& score,
                             int npoint) {
  const int sample = s.families;
  const CIRow numch = s.numch;
  const DMatrix& y = s.y;
  Components c;
  c.sample = sample;
  c.npoint = npoint;
  c.groups = npoint / 4 + (npoint % 4 != 0 ? 1 : 0);  // groups of four points, rounded up
  c.z.assign(static_cast<std::size_t>(c.groups) * sample * 8, 0.0);
#pragma omp parallel for schedule(static)
  for (int p = 1; p <= npoint; ++p) {
    const double* sc = score.data() + static_cast<std::size_t>(p - 1) * set.count;
    for (int j = 1; j <= sample; ++j) {
      // The division below needs a positive count; a skipped family keeps the zeros z was filled
      // with.
      if (numch[j] < 1) continue;
      double fa = 0, mo = 0;
      for (int k = 1; k <= numch[j]; ++k) {
        const RoleIds& r = set.of(j, k);
        fa += (sc[r[Tf]] - sc[r[Nf]]) * y[j][k];
        mo += (sc[r[Tm]] - sc[r[Nm]]) * y[j][k];
      }
      c.z[c.at(j, p)] = fa / numch[j];
      c.z[c.at(j, p) + 4] = mo / numch[j];
    }
  }
  return c;
}

std::vector<double> observed_statistics(const Components& c) {
  const int sample = c.sample, npoint = c.npoint;
  std::vector<double> stat(npoint);
#pragma omp parallel for schedule(static)
  for (int p = 1; p <= npoint; ++p) {
    double S = 0, Q = 0;
    for (int j = 1; j <= sample; ++j) {
      const double d = c.pat(j, p) + c.mat(j, p);
      S += d;
      Q += d * d;
    }
    stat[p - 1] = statistic(S, Q, sample);
  }
  return stat;
}

void require_finite_statistics(const Components& c, const std::vector<int>* first) {
  for (int p = 1; p <= c.npoint; ++p) {
    double bound = 0;
    for (int j = 1; j <= c.sample; ++j) {
      // Whatever the two signs, |zpat + zmat| is at most a. Once the running sum is infinite or
      // NaN it stays so, hence j is the first family to break it.
      const double a = std::fabs(c.pat(j, p)) + std::fabs(c.mat(j, p));
      bound += a * a;
      if (std::isfinite(bound)) continue;
      int marker = p;
      // With first = {0, 2, 5}, point 3 seeks the first entry above 2, found at index 2: marker 2.
      if (first != nullptr)
        marker = static_cast<int>(std::upper_bound(first->begin(), first->end(), p - 1) - first->begin());
      char text[300];
      std::snprintf(text, sizeof text,
                    "the statistic at marker %d is not a finite number: family %d's trait-weighted sharing "
                    "components are %g and %g; rescale the trait or the positions",
                    marker, j, c.pat(j, p), c.mat(j, p));
      fail(text);
    }
  }
}

}  // namespace qt
