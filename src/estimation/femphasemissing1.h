// Haplotype frequency estimation: marker blocks, compatible configurations,
// block EM and joining, the haplotype table file and phase resolution.
#pragma once

#include "support/onebased.h"

namespace qt {

// Estimates haplotype frequencies over all markers, writes the haplotype
// table to `output` and leaves the resolved haplotypes in Hapf1 ... Hapc2.
void femphasemissing1(CIRow numall);

}  // namespace qt
