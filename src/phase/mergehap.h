// Rare-haplotype merging: reads the haplotype table back, merges every rare
// haplotype into the nearest common one, writes "mergerare.txt" and resolves
// phase again.
#pragma once

#include "support/onebased.h"

namespace qt {

void mergehap(CIRow numall);

}  // namespace qt
