// The sharing test: transmission roles, sharing scores per distinct
// haplotype, family components and observed statistics, then the
// permutation p-values.
#include "association/test.h"

#include <cmath>

#include "association/permutation.h"
#include "association/roles.h"
#include "association/sharing.h"
#include "support/state.h"

namespace qt {

namespace {

// zpat and zmat of every family at every point: offspring in order, divided
// by the offspring count as a real.  A family without offspring has 0.
Components components(const RoleHaplotypes& set, const std::vector<double>& score) {
  Components c;
  c.stride = (npoint + 3) / 4 * 4;
  c.z.assign(static_cast<std::size_t>(sample) * 2 * c.stride, 0.0);
#pragma omp parallel for schedule(static)
  for (int p = 1; p <= npoint; ++p) {
    const double* sc = score.data() + static_cast<std::size_t>(p - 1) * set.count;
    for (int j = 1; j <= sample; ++j) {
      if (numch[j] < 1) continue;
      double fa = 0, mo = 0;
      for (int k = 1; k <= numch[j]; ++k) {
        const RoleIds& r = set.of(j, k);
        fa += (sc[r[Tf]] - sc[r[Nf]]) * y[j][k];
        mo += (sc[r[Tm]] - sc[r[Nm]]) * y[j][k];
      }
      double* z = c.z.data() + static_cast<std::size_t>(j - 1) * 2 * c.stride + p - 1;
      z[0] = fa / numch[j];
      z[c.stride] = mo / numch[j];
    }
  }
  return c;
}

}  // namespace

double test(DRow pvalue) {
  const RoleHaplotypes set = role_haplotypes();
  const Components c = components(set, sharing_scores(set));
  std::vector<double> stat(npoint);
#pragma omp parallel for schedule(static)
  for (int p = 1; p <= npoint; ++p) {
    double S = 0, Q = 0;
    for (int j = 1; j <= sample; ++j) {
      const double d = c.pat(j, p) + c.mat(j, p);
      S += d;
      Q += d * d;
    }
    stat[p - 1] = Q < 1e-10 ? 0 : S / std::sqrt(sample * Q);
  }
  double maxstat = -1000;
  for (int p = 1; p <= npoint; ++p)
    if (stat[p - 1] > maxstat) maxstat = stat[p - 1];
  if (npoint >= 1) k0 = interval_end(loc1[npoint]);
  return permutation_pvalues(c, stat, maxstat, pvalue);
}

}  // namespace qt
