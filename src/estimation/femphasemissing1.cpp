/*
 * Runs the estimation from genotypes to resolved phases: allele pairs are ordered, each marker
 * block is enumerated and estimated alone, and the joined blocks become one table that is written
 * out and then used to resolve phase. The steps share global state, notably nmarker, which changes
 * during the run.
 */
#include "estimation/femphasemissing1.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "estimation/block_em.h"
#include "estimation/blockdata.h"
#include "estimation/blocks.h"
#include "estimation/emstats.h"
#include "estimation/joinblocks.h"
#include "support/progress.h"
#include "phase/haptable.h"
#include "phase/resolve.h"
#include "support/state.h"

namespace qt {
namespace {

// Every family keeps 1..maxcfg configurations by construction; this only
// reports the impossible.
void check_kept_counts(const std::vector<BlockKept>& blocks) {
  for (std::size_t b = 0; b < blocks.size(); ++b)
    for (int i = 1; i <= sample; ++i)
      if (blocks[b].cfg.n[i] <= 0)
        std::printf("ii=%d i=%d there is a typing error\n", static_cast<int>(b + 1), i);
}

// Moves the arrays out of J, so the caller must not read them there afterwards.
HapTable haptable(Joined& J) {
  HapTable t;
  t.N = J.H;
  t.alleles = std::move(J.alleles);
  t.freq = std::move(J.freq);
  t.count = std::move(J.cfg.n);
  t.ff = std::move(J.cfg.ff);
  t.fs = std::move(J.cfg.fs);
  t.mf = std::move(J.cfg.mf);
  t.ms = std::move(J.cfg.ms);
  return t;
}

}  // namespace

void femphasemissing1(CIRow numall) {
  emstats = EmStats{};
  const int T = nmarker;
  const IVector bounds = block_bounds(T, block);
  // Block b spans markers bounds[b] + 1 to bounds[b + 1], so bounds 0, 5, 10, 12 give three
  // blocks, the last of size 2.
  const int NB = static_cast<int>(bounds.hi()) - 1;
  order_allele_pairs(T);
  std::vector<BlockKept> blocks;
  blocks.reserve(NB);
  {
    Progress progress("estimation: blocks", NB);
    for (int b = 1; b <= NB; ++b) {
      nmarker = bounds[b + 1] - bounds[b];  // the block's size while it is estimated
      BlockConfigs bc = enumerate_block(block_genotypes(b, bounds, numall));
      blocks.push_back(estimate_block(bc));
      progress.update(b);
    }
  }
  check_kept_counts(blocks);
  Joined J = joinblocks(blocks, bounds, numall, T);
  blocks.clear();
  HapTable t = haptable(J);
  write_haptable(output, t, T);
  resolve_phase(t, T);
  // Later steps take T explicitly because nmarker holds the last block's size until here.
  nmarker = T;
}

}  // namespace qt
