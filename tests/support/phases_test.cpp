// Phases shared by the threads of a region: every chunk of a phase done once,
// before the phase ends, and the phases in order, at any thread count.
#include "support/phases.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "support/threads.h"

namespace qt {
namespace {

TEST(RunPhases, EveryChunkOnceAndEachPhaseAfterTheLast) {
  constexpr std::uint32_t kPhases = 3000, kMostChunks = 40;  // a phase has 0 to kMostChunks chunks
  // Phase ph has ph % 41 chunks: none, one, a few, more than the threads.
  auto chunks = [](std::uint32_t ph) { return ph % (kMostChunks + 1); };
  const int before = max_threads();
  for (const int threads : {1, 2, 4, 15}) {
    SCOPED_TRACE(threads);
    use_threads(threads);
    std::vector<std::uint32_t> phase_of(kMostChunks, 0);  // the phase that last did chunk k
    std::vector<int> times(kMostChunks, 0);                // how often it did
    std::vector<int> thread_seen(static_cast<std::size_t>(threads), 0);
    std::uint32_t finished = 0, wrong = 0;
    std::atomic<int> early{0};
    run_phases(
        threads, chunks,
        [&](std::uint32_t ph, std::uint32_t k, int t) {
          // The previous phase's finish ran before any chunk of this one.
          if (finished != ph - 1) ++early;
          phase_of[k] = ph;
          ++times[k];
          if (t >= 0 && t < threads) ++thread_seen[static_cast<std::size_t>(t)];
        },
        [&](std::uint32_t ph) {
          for (std::uint32_t k = 0; k < kMostChunks; ++k) {
            const int expected = k < chunks(ph) ? 1 : 0;
            if (times[k] != expected || (expected == 1 && phase_of[k] != ph)) ++wrong;
            times[k] = 0;
          }
          finished = ph;
          return ph < kPhases;
        });
    EXPECT_EQ(finished, kPhases);
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(early.load(), 0);
    int done = 0;
    for (int n : thread_seen) done += n;
    std::uint32_t expected = 0;
    for (std::uint32_t ph = 1; ph <= kPhases; ++ph) expected += chunks(ph);
    EXPECT_EQ(static_cast<std::uint32_t>(done), expected);
  }
  use_threads(before);
}

}  // namespace
}  // namespace qt
