// The sharing test: transmission roles, sharing scores per distinct
// haplotype, family components and observed statistics, then the
// permutation p-values.
#include "association/test.h"

#include "association/components.h"
#include "association/permutation.h"
#include "association/roles.h"
#include "association/sharing.h"
#include "support/state.h"

namespace qt {

double test(DRow pvalue) {
  const RoleHaplotypes set = role_haplotypes();
  const Components c = family_components(set, sharing_scores(set));
  const std::vector<double> stat = observed_statistics(c);
  double maxstat = -1000;
  for (int p = 1; p <= npoint; ++p)
    if (stat[p - 1] > maxstat) maxstat = stat[p - 1];
  if (npoint >= 1) k0 = interval_end(loc1[npoint]);
  return permutation_pvalues(c, stat, maxstat, pvalue);
}

}  // namespace qt
