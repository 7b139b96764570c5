// Family components of the allele test: at every marker, the trait-weighted
// count of an allele on the haplotype each parent transmitted minus the one
// on the haplotype he or she kept.  Allele 0 is the founders' most frequent.
// A biallelic marker has one such count, of allele 1 (allele 0's is its
// negative, the same statistic in size); a marker with three or more alleles
// has one per allele, so that an effect of one allele is not diluted by the
// others.  Under the null, which of a parent's two haplotypes is transmitted
// is a fair coin whatever the trait, so each component is symmetric in sign,
// as the sharing ones are, and the same sign flips test all of them.
#pragma once

#include <vector>

#include "association/components.h"
#include "association/roles.h"
#include "haplotype/sample.h"

namespace qt {

// The allele counts' components, one point of c per counted allele
// ("column"): marker p's columns are first[p - 1] + 1 .. first[p] in c's
// points (first[0] = 0), and allele[i] is the allele that column i + 1
// counts, -1 for "every allele but 0" at a biallelic or monomorphic marker.
struct AlleleComponents {
  Components c;
  std::vector<int> first, allele;
  int markers() const { return static_cast<int>(first.size()) - 1; }
};

// One column per marker, marker p's alleles other than 0 counted together
// (a marker whose role haplotypes carry alleles up to 1 only), or one column
// per allele 0..m where m, at least 2, is the largest allele that the role
// haplotypes carry at p.  Each column's zpat and zmat in the layout of
// family_components: (count(Tf) - count(Nf)) times the offspring's trait,
// summed over the offspring in order and divided by the offspring count as
// a real; 0 for a family without offspring.
AlleleComponents allele_components(const Sample& s, const RoleHaplotypes& set, int npoint);

// The column of marker p (1-based) whose statistic is largest in size, the
// first of those that tie (a marker's columns run in allele order: the
// lowest code), by exact comparison of the sizes, so the same at every
// thread count: the one a marker's allele statistic reports.
int largest_column(const AlleleComponents& a, const std::vector<double>& stat, int p);

}  // namespace qt
