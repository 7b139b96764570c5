// The sequential stop of the sign-flip test (--adaptive), shared by the
// sharing test and the combined test with the allele statistic.
// Permutations run in waves of blocks, in parallel (in spans of blocks,
// each block counted apart); after each wave the blocks' largest statistics
// are tallied in permutation order, so the stop falls on the same
// permutation at any thread count.  The block holding it is run again up to
// that permutation for the per-point counts; later blocks of the wave are
// dropped.  Waves grow with the permutations done (a window that stops early
// wastes little), up to a few blocks per thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "association/pair_tables.h"
#include "association/permutation.h"
#include "support/progress.h"
#include "support/threads.h"

namespace qt {

// Blocks per span out of nblock, when each thread should get `share` spans:
// up to kSpanBlocks.  The results do not depend on it.
inline int span_blocks(int nblock, int share) {
  return std::clamp(nblock / (share * max_threads()), 1, kSpanBlocks);
}

// The counts of the permutations up to the stop, adaptive greater-or-equal
// largest values in halves (a tie counts half), or of all permu; done
// receives how many were run.  The test's own types and steps: Block (first,
// count, its signs), Counts (per point, with overall_greater,
// overall_ties, unsure_perms and add), Span (a PassSpan of them); each
// wave's blocks of block_size(len) permutations; draw(blk) its signs;
// count_span(sp, tallies) a span's counts and each permutation's tally (2
// above, 1 equal, 0 below, -1 open); count_block(blk, counts, tally) one
// block's, for the block cut at the stop.
template <class Block, class Counts, class Span, class Draw, class CountSpan, class CountBlock>
Counts sequential_stop(int npoint, int permu, int adaptive, int& done, int (*block_size)(int), Draw draw,
                       CountSpan count_span, CountBlock count_block) {
  constexpr int kWord = 64;  // permutations in one bit word, the most a block holds
  const std::int64_t goal = 2 * static_cast<std::int64_t>(adaptive);  // the tally in halves
  const int widest = kWord * 4 * max_threads();
  Counts total(npoint);
  Progress progress("permutations", permu);
  done = 0;
  while (done < permu) {
    const int len = std::min(permu - done, std::clamp(done, kWord, widest));
    const int size = block_size(len);
    const int nblock = blocks_of(len, size);
    const int per_span = span_blocks(nblock, 1);
    const int nspan = blocks_of(nblock, per_span);
    std::vector<Block> blocks(nblock);
    std::vector<Counts> counts(nblock, Counts(npoint));
    std::vector<signed char> tally(static_cast<std::size_t>(nblock) * kWord);
#pragma omp parallel
    {
      Span sp;
      signed char* tallies[kSpanBlocks];
#pragma omp for schedule(dynamic, 1)
      for (int s = 0; s < nspan; ++s) {
        sp.n = std::min(per_span, nblock - s * per_span);
        for (int k = 0; k < sp.n; ++k) {
          const int i = s * per_span + k;
          Block& blk = blocks[i];
          blk.first = done + i * size;
          blk.count = std::min(size, done + len - blk.first);
          draw(blk);
          sp.blk[k] = &blk;
          sp.out[k] = &counts[i];
          tallies[k] = tally.data() + kWord * i;
        }
        count_span(sp, tallies);
      }
    }
    for (int i = 0; i < nblock; ++i) {
      Block& blk = blocks[i];
      std::int64_t sum = 2 * total.overall_greater + total.overall_ties;
      for (int b = 0; b < blk.count; ++b) {
        const signed char t = tally[kWord * i + b];
        if (t < 0) {  // the bounds leave open where the stop falls
          total.unsure_perms.push_back(blk.first + b);
          done = blk.first + b + 1;
          return total;
        }
        sum += t;
        if (sum >= goal) {
          blk.count = b + 1;
          Counts part(npoint);
          count_block(blk, part, tally.data() + kWord * i);
          total.add(part);
          done = blk.first + blk.count;
          progress.update(permu);
          return total;
        }
      }
      total.add(counts[i]);
    }
    done += len;
    progress.update(done);
  }
  return total;
}

}  // namespace qt
