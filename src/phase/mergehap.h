// Rare-haplotype merging: every rare haplotype of the table merges into the
// nearest common one.
#pragma once

#include "haplotype/haptable.h"
#include "support/onebased.h"

namespace qt {

// The table with its rare haplotypes (frequency below alpha) merged, the
// configurations recoded and cleaned and the others renumbered.  Ends the run
// when every haplotype is rare.
HapTable mergehap(HapTable t);

// Distance of two haplotypes: the sum over markers 1..count of the absolute
// differences of their allele codes (codes 1 and 3 at one marker add 2).
int hapsim(CIRow x, CIRow y, int count);

}  // namespace qt
