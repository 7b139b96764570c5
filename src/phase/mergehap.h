// Rare-haplotype merging: reads the haplotype table back, merges every rare
// haplotype into the nearest common one, writes "mergerare.txt" and resolves
// phase again.
#pragma once

#include "support/onebased.h"

namespace qt {

void mergehap(CIRow numall);

// Distance of two haplotypes: the sum over markers 1..count of the absolute
// differences of their allele codes (codes 1 and 3 at one marker add 2).
int hapsim(CIRow x, CIRow y, int count);

}  // namespace qt
