// The sharing test: transmission roles, sharing scores per distinct
// haplotype, family components and observed statistics, then the
// permutation p-values.
#include "association/test.h"

#include "association/roles.h"
#include "association/sharing.h"
#include "association/sharing_certified.h"
#include "support/state.h"

namespace qt {

PermutationOutcome test(const Sample& s, DRow pvalue, const PermutationOptions& options) {
  const RoleHaplotypes set = role_haplotypes(s);
  return certified_test(s, set, options, pvalue);
}

double test(const Sample& s, DRow pvalue) { return test(s, pvalue, PermutationOptions{}).overall; }

}  // namespace qt
