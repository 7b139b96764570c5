// Marker blocks: the layout of the run's markers into consecutive blocks,
// the in-place ordering of every allele pair, and each block's own copies of
// the genotype tables and allele counts.
#pragma once

#include "estimation/blockdata.h"
#include "haplotype/sample.h"
#include "support/onebased.h"

namespace qt {

// bounds[1..NB+1] of T markers in blocks of `block`: bounds[1] = 0,
// bounds[b] = (b - 1) * block, bounds[NB+1] = T.  Block b holds markers
// bounds[b] + 1 .. bounds[b + 1]; only the last block may be shorter.
IVector block_bounds(int T, int block);

// Orders every allele pair of the sample's genotypes over markers 1..T so
// that the first allele is at most the second.
void order_allele_pairs(Sample& s, int T);

// Block b's genotypes and allele counts, copied from the sample's.
BlockGenotypes block_genotypes(const Sample& s, int b, CIRow bounds, CIRow numall);

}  // namespace qt
