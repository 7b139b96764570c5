// Block joining: the haplotypes over blocks 1..b are joined with block b + 1,
// left to right, each join an EM over the pairs that occur in the families
// followed by the same pruning as within a block.
#pragma once

#include <vector>

#include "estimation/block_em.h"
#include "haplotype/haptable.h"
#include "support/onebased.h"

namespace qt {

// Joins blocks[0..NB-1] (block b at blocks[b - 1]) with the block bounds
// [1..NB+1] of T markers (on the X chromosome when x_chromosome); numall
// gives the radices of the block codes.  The
// result covers all T markers: frequencies summing to 1, every family's
// 1..maxcfg configurations.  The EM iterations of every join (with one
// block, of the single repeated EM) are appended to `iterations`.
HapTable joinblocks(const std::vector<BlockKept>& blocks, CIRow bounds, CIRow numall, int T, bool x_chromosome,
                    std::vector<int>& iterations);

// Rank fallback of a join for one family: w[1..nj*kb] holds the candidates'
// weights with (j, l) at (j - 1) * kb + l.  They are ranked with (j, l) laid
// out at (l - 1) * nj + j; the result lists the kept candidates, heaviest
// first, by their position (j - 1) * kb + l.
std::vector<int> keep_by_rank_joined(CDRow w, int nj, int kb);

}  // namespace qt
