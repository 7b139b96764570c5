// Phase resolution: each family's most probable configuration, then each
// offspring's paternal and maternal haplotype.
#pragma once

#include "haplotype/haptable.h"
#include "haplotype/sample.h"

namespace qt {

// Overwrites the sample's father1, father2, mother1, mother2 with the chosen
// configuration's haplotypes and child1, child2 with each child's received
// haplotypes, over markers 1..M.
void resolve_phase(const HapTable& t, Sample& s, int M);

}  // namespace qt
