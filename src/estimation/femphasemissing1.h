// Haplotype frequency estimation: marker blocks, compatible configurations,
// block EM and joining.
#pragma once

#include "haplotype/haptable.h"
#include "haplotype/sample.h"
#include "support/onebased.h"

namespace qt {

// Estimates haplotype frequencies over all markers: the haplotypes, their
// frequencies and every family's kept configurations.  Orders every allele
// pair of the sample's genotypes (first allele at most the second).
HapTable femphasemissing1(Sample& s, CIRow numall);

}  // namespace qt
