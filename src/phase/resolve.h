// Phase resolution: each family's most probable configuration, then each
// offspring's paternal and maternal haplotype.
#pragma once

#include "haplotype/haptable.h"
#include "haplotype/sample.h"

namespace qt {

// Overwrites the sample's Hapf1, Hapf2, Hapm1, Hapm2 with the chosen
// configuration's haplotypes and Hapc1, Hapc2 with each child's received
// haplotypes, over markers 1..M.
void resolve_phase(const HapTable& t, Sample& s, int M);

}  // namespace qt
