// The estimation stage (the method's femphasemissing1): the blocks in
// parallel, their messages and stops replayed in block order, then the joins.
#include "estimation/estimate_haplotypes.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "estimation/block_em.h"
#include "estimation/blockdata.h"
#include "estimation/blocks.h"
#include "estimation/emstats.h"
#include "estimation/joinblocks.h"
#include "haplotype/haptable.h"
#include "support/fail.h"
#include "support/frozen_messages.h"
#include "support/streams.h"
#include "support/memory_budget.h"
#include "support/progress.h"
#include "support/sink.h"

namespace qt {
namespace {

// Every family keeps 1..maxcfg configurations by construction; this only
// reports the impossible.
void check_kept_counts(const std::vector<BlockKept>& blocks) {
  for (std::size_t b = 0; b < blocks.size(); ++b)
    for (int i = 1; i <= blocks[b].cfg.families(); ++i)
      if (blocks[b].cfg.n[i] <= 0)
        std::fputs(frozen::typing_error(static_cast<int>(b + 1), i).c_str(), stdout);
}

// One block's outcome from a worker: its result, its messages for stdout and,
// when it stopped the run, the stop.
struct BlockRun {
  BlockKept kept;
  Sink out;
  std::exception_ptr stop;
  bool gave_way = false;  // stopped short for other blocks' memory: to run again alone
};

void run_block(const Sample& s, int b, CIRow bounds, CIRow numall, const ConfigBudget& budget, BlockRun& r) {
  r = BlockRun{};
  try {
    DeferStops defer;
    BlockGenotypes g = block_genotypes(s, b, bounds, numall);
    g.budget = &budget;
    const BlockConfigs bc = enumerate_block(g, r.out);
    r.kept = estimate_block(bc, r.out);
  } catch (const GiveWay&) {
    r = BlockRun{};
    r.gave_way = true;
  } catch (...) {
    r.stop = std::current_exception();
  }
}

// A third of the memory the run may use goes to one block's configuration
// lists (a list that doubles holds its old and new storage for a moment),
// half to those of all blocks enumerated at once.
ConfigBudget config_budget(std::int64_t max_memory, std::atomic<std::int64_t>& held) {
  ConfigBudget b;
  const std::int64_t total = max_memory > 0 ? max_memory : available_memory();
  b.origin = max_memory > 0 ? "--max-memory " + shown_size(max_memory)
                            : "the " + shown_size(total) + " this process may use";
  if (total > 0) {  // at least a byte each: 0 would mean no limit
    b.block = std::max<std::int64_t>(total / 3, 1);
    b.shared = std::max<std::int64_t>(total / 2, 1);
  }
  b.held = &held;
  return b;
}

// A block whose allele counts multiply past a 64-bit haplotype code is
// reported before any block starts work.
void check_block_codes(CIRow bounds, CIRow numall) {
  for (int b = 1; b < static_cast<int>(bounds.hi()); ++b) {
    std::int64_t p = 1;
    for (int m = bounds[b] + 1; m <= bounds[b + 1]; ++m)
      if (__builtin_mul_overflow(p, std::int64_t{numall[m]}, &p))
        fail("block " + std::to_string(b) + " (markers " + std::to_string(bounds[b] + 1) + "-" +
             std::to_string(bounds[b + 1]) +
             "): the allele counts multiply to more than a 64-bit haplotype code can hold; use a smaller block");
  }
}

// Prints a block's messages and, if it stopped, stops the run as a
// sequential run would have at that block.
void replay(BlockRun& r) {
  print_message(r.out.text());
  if (!r.stop) return;
  try {
    std::rethrow_exception(r.stop);
  } catch (const DeferredStop& s) {
    stop_run(s.text, s.status);
  }
}

// Enumerates and estimates every block, blocks in parallel.  Each block
// uses only its own markers' genotypes; its messages and any stop are
// replayed afterwards in block order, up to the first block that stopped,
// so stdout, stderr and the exit status are those of blocks run one by one.
// Blocks after one that stopped need not run.
std::vector<BlockKept> estimate_blocks(const Sample& s, CIRow bounds, CIRow numall, std::int64_t max_memory,
                                       std::vector<int>& iterations) {
  const int NB = static_cast<int>(bounds.hi()) - 1;
  check_block_codes(bounds, numall);
  std::atomic<std::int64_t> held{0};
  const ConfigBudget budget = config_budget(max_memory, held);
  std::vector<BlockRun> runs(NB);
  std::atomic<int> first_stop{NB + 1};  // the earliest block known to have stopped
  {
    Progress progress("estimation: blocks", NB);
    std::atomic<int> done{0};
#pragma omp parallel for schedule(dynamic, 1)
    for (int b = 1; b <= NB; ++b) {
      if (b < first_stop.load()) {
        BlockRun& r = runs[b - 1];
        run_block(s, b, bounds, numall, budget, r);
        if (r.stop) {
          int seen = first_stop.load();
          while (b < seen && !first_stop.compare_exchange_weak(seen, b)) {
          }
        }
      }
      const int finished = ++done;
      if (is_first_thread()) progress.update(finished);
    }
  }
  // Blocks that gave way to the others' memory run again, alone, in order:
  // their results and messages are those of any other run of the block.
  for (int b = 1; b <= NB && b < first_stop.load(); ++b) {
    BlockRun& r = runs[b - 1];
    if (!r.gave_way) continue;
    run_block(s, b, bounds, numall, budget, r);
    if (r.stop) first_stop = b;
  }
  std::vector<BlockKept> blocks;
  blocks.reserve(NB);
  for (int b = 1; b <= NB; ++b) {
    BlockRun& r = runs[b - 1];
    replay(r);
    iterations.push_back(r.kept.iterations);
    blocks.push_back(std::move(r.kept));
    r = BlockRun{};
  }
  return blocks;
}

}  // namespace

HapTable estimate_haplotypes(Sample& s, CIRow numall, int T, int block, std::int64_t max_memory, EmStats& iterations) {
  const IVector bounds = block_bounds(T, block);
  order_allele_pairs(s, T);
  std::vector<BlockKept> blocks = estimate_blocks(s, bounds, numall, max_memory, iterations.block);
  check_kept_counts(blocks);
  return joinblocks(blocks, bounds, numall, T, s.x_chromosome, iterations.join);
}

}  // namespace qt
