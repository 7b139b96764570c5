// Haplotype frequency estimation: marker blocks, compatible configurations,
// block EM and joining.
#pragma once

#include "haplotype/haptable.h"
#include "support/onebased.h"

namespace qt {

// Estimates haplotype frequencies over all markers: the haplotypes, their
// frequencies and every family's kept configurations.  Orders every allele
// pair of Hapf1 ... Hapc2 (first allele at most the second).
HapTable femphasemissing1(CIRow numall);

}  // namespace qt
