// The estimation stage: haplotype frequencies by marker blocks, compatible
// configurations, block EM and joining (the method's femphasemissing1).
#pragma once

#include <cstdint>

#include "estimation/emstats.h"
#include "haplotype/haptable.h"
#include "haplotype/sample.h"
#include "support/onebased.h"

namespace qt {

// Estimates haplotype frequencies over markers 1..T (numall[1..T] alleles)
// in blocks of `block` markers: the haplotypes, their frequencies and every
// family's kept configurations.  The configuration lists may take
// max_memory bytes (0: what the process may use; see config_budget).  Orders every allele pair of the sample's
// genotypes (first allele at most the second); the EM iterations of the
// blocks and joins go to `iterations`.
HapTable estimate_haplotypes(Sample& s, CIRow numall, int T, int block, std::int64_t max_memory, EmStats& iterations);

}  // namespace qt
