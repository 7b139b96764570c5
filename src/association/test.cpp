// The sharing test: transmission roles, sharing scores per distinct
// haplotype, family components and observed statistics, then the
// permutation p-values.
#include "association/test.h"

#include "association/roles.h"
#include "association/sharing.h"
#include "association/sharing_certified.h"
#include "association/simi.h"
#include "support/state.h"

namespace qt {

namespace {

// k0 and Hsim as the step-by-step order leaves them: at the last point, the
// last offspring's other maternal haplotype against the last family's.
void leave_last_segment(const Sample& s, const RoleHaplotypes& set) {
  if (npoint < 1) return;
  k0 = interval_end(loc1[npoint]);
  int last = s.sample;
  while (last >= 1 && s.numch[last] < 1) --last;
  if (last < 1) return;
  const auto row = [&](int d) { return CIRow(set.haplotype(d), 1, nmarker); };
  simi(row(set.of(last, s.numch[last])[Nm]), row(set.of(last, 1)[Nm]), nmarker, loc1[npoint], k0);
}

}  // namespace

PermutationOutcome test(const Sample& s, DRow pvalue, const PermutationOptions& options) {
  const RoleHaplotypes set = role_haplotypes(s);
  leave_last_segment(s, set);
  return certified_test(s, set, options, pvalue);
}

double test(const Sample& s, DRow pvalue) { return test(s, pvalue, PermutationOptions{}).overall; }

}  // namespace qt
