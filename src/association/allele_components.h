// Family components of the allele test: at every marker, the trait-weighted
// count of the non-0 allele on the haplotype each parent transmitted minus
// the one on the haplotype he or she kept.  Allele 0 is the founders' most
// frequent, so at a biallelic marker this counts the minor allele, and at a
// multi-allelic one every allele but the commonest.  Under the null, which
// of a parent's two haplotypes is transmitted is a fair coin whatever the
// trait, so each component is symmetric in sign, as the sharing ones are,
// and the same sign flips test both.
#pragma once

#include "association/components.h"
#include "association/roles.h"
#include "haplotype/sample.h"

namespace qt {

// zpat and zmat at markers 1..npoint in the layout of family_components:
// (count(Tf) - count(Nf)) times the offspring's trait, summed over the
// offspring in order and divided by the offspring count as a real; 0 for a
// family without offspring.
Components allele_components(const Sample& s, const RoleHaplotypes& set, int npoint);

}  // namespace qt
