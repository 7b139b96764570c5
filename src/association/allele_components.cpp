#include "association/allele_components.h"

namespace qt {

Components allele_components(const Sample& s, const RoleHaplotypes& set, int npoint) {
  const int sample = s.families;
  const CIRow numch = s.numch;
  const DMatrix& y = s.y;
  Components c;
  c.sample = sample;
  c.npoint = npoint;
  c.groups = npoint / 4 + (npoint % 4 != 0 ? 1 : 0);
  c.z.assign(static_cast<std::size_t>(c.groups) * sample * 8, 0.0);
  const auto carries = [&set](int d, int p) { return set.haplotype(d)[p - 1] != 0 ? 1 : 0; };
#pragma omp parallel for schedule(static)
  for (int p = 1; p <= npoint; ++p) {
    for (int j = 1; j <= sample; ++j) {
      if (numch[j] < 1) continue;
      double fa = 0, mo = 0;
      for (int k = 1; k <= numch[j]; ++k) {
        const RoleIds& r = set.of(j, k);
        fa += (carries(r[Tf], p) - carries(r[Nf], p)) * y[j][k];
        mo += (carries(r[Tm], p) - carries(r[Nm], p)) * y[j][k];
      }
      c.z[c.at(j, p)] = fa / numch[j];
      c.z[c.at(j, p) + 4] = mo / numch[j];
    }
  }
  return c;
}

}  // namespace qt
