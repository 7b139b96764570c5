// The test stage: transmission roles, sharing scores per distinct
// haplotype, family components and observed statistics, then the
// permutation p-values; with the allele test, the allele components and
// statistics too, tested on the same permutations.
#include "association/test_stage.h"

#include "association/allele_components.h"
#include "association/combined_permutation.h"
#include "association/roles.h"
#include "association/sharing.h"
#include "association/sharing_certified.h"

namespace qt {

namespace {

std::vector<int> informative_families(const Components& c) {
  std::vector<int> count(c.npoint, 0);
  for (int p = 1; p <= c.npoint; ++p)
    for (int j = 1; j <= c.sample; ++j) count[p - 1] += c.pat(j, p) != 0 || c.mat(j, p) != 0;
  return count;
}

}  // namespace

PermutationOutcome test_association(const Sample& s, const MarkerMap& map, DRow pvalue,
                                    const PermutationOptions& options, UniformStream& random, bool allele_test,
                                    MarkerStatistics& stats) {
  const int npoint = map.npoint;
  const RoleHaplotypes set = role_haplotypes(s, map);
  stats = MarkerStatistics{};
  stats.allele_test = allele_test;
  // The last round's observed statistics are the ones its p-values come
  // from: every point the certification recomputed is then exact.
  const auto keep = [&stats](const Components& c, const std::vector<double>& stat) {
    stats.sharing = stat;
    stats.informative = informative_families(c);
  };
  PermutationOutcome outcome;
  if (!allele_test) {
    outcome = certified_test(s, set, options, random, pvalue, nullptr,
                             [&](const Components& c, const std::vector<double>& stat, const StatBounds* bounds,
                                 Undecided* undecided, UniformStream& draws) {
                               keep(c, stat);
                               return bounds == nullptr
                                          ? permutation_test(c, stat, options, draws, pvalue)
                                          : permutation_test(c, stat, options, draws, pvalue, *bounds, *undecided);
                             });
    stats.sharing_p.assign(npoint, 0);
    for (int p = 1; p <= npoint; ++p) stats.sharing_p[p - 1] = pvalue[p];
    return outcome;
  }
  const AlleleComponents allele = allele_components(s, set, npoint);
  require_finite_statistics(allele.c, &allele.first);
  const std::vector<double> columns = observed_statistics(allele.c);
  stats.allele.assign(npoint, 0);
  stats.allele_code.assign(npoint, -1);
  for (int p = 1; p <= npoint; ++p) {
    const int best = largest_column(allele, columns, p);
    stats.allele[p - 1] = columns[best];
    // A marker's one column counts every allele but 0: with a statistic
    // other than 0 its haplotypes carry 0 and 1, and it counts allele 1.
    if (columns[best] != 0) stats.allele_code[p - 1] = allele.allele[best] < 0 ? 1 : allele.allele[best];
  }
  MarkerPValues own;
  outcome = certified_test(s, set, options, random, pvalue, nullptr,
                           [&](const Components& c, const std::vector<double>& stat, const StatBounds* bounds,
                               Undecided* undecided, UniformStream& draws) {
                             keep(c, stat);
                             return combined_permutation_test(c, allele.c, allele.first, stat, columns, options, draws, pvalue,
                                                              own, bounds, undecided);
                           });
  stats.sharing_p = own.sharing;
  stats.allele_p = own.allele;
  return outcome;
}

}  // namespace qt
