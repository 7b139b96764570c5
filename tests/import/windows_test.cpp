#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "windows.h"

namespace qt::import {
namespace {

using Chromosomes = std::vector<std::pair<int, int>>;
using Spans = std::vector<std::tuple<int, int, int, int>>;  // first, last, core_first, core_last

Spans spans(const Chromosomes& chromosomes, int W, int F) {
  Spans out;
  for (const Window& w : layout_windows(chromosomes, W, F)) out.emplace_back(w.first, w.last, w.core_first, w.core_last);
  return out;
}

TEST(ImportWindows, CoresAndFlanksWorkedByHand) {
  // Ten markers, cores of 5, flanks of 2: the flanks are cut at both ends.
  EXPECT_EQ(spans({{1, 10}}, 5, 2), (Spans{{1, 7, 1, 5}, {4, 10, 6, 10}}));
  // A chromosome smaller than a window: one window, no flanks.
  EXPECT_EQ(spans({{1, 3}}, 5, 2), (Spans{{1, 3, 1, 3}}));
  // Three chromosomes of 10, 2 and 13 markers, cores of at most 4: 10 = 4 + 3 + 3 and
  // 13 = 4 + 3 + 3 + 3; no window reaches into the next chromosome.
  EXPECT_EQ(spans({{1, 10}, {11, 12}, {13, 25}}, 4, 1),
            (Spans{{1, 5, 1, 4}, {4, 8, 5, 7}, {7, 10, 8, 10}, {11, 12, 11, 12},
                   {13, 17, 13, 16}, {16, 20, 17, 19}, {19, 23, 20, 22}, {22, 25, 23, 25}}));
  // Flanks longer than the chromosome: every window is the whole chromosome.
  EXPECT_EQ(spans({{1, 6}}, 2, 10), (Spans{{1, 6, 1, 2}, {1, 6, 3, 4}, {1, 6, 5, 6}}));
  // No flanks: the windows are their cores; 21 markers in cores of at most 10 are 7 + 7 + 7,
  // not 10 + 10 + 1.
  EXPECT_EQ(spans({{1, 7}}, 3, 0), (Spans{{1, 3, 1, 3}, {4, 5, 4, 5}, {6, 7, 6, 7}}));
  EXPECT_EQ(spans({{1, 21}}, 10, 0), (Spans{{1, 7, 1, 7}, {8, 14, 8, 14}, {15, 21, 15, 21}}));
  // Single-marker cores, and a chromosome of one marker after a longer one.
  EXPECT_EQ(spans({{1, 3}, {4, 4}}, 1, 1), (Spans{{1, 2, 1, 1}, {1, 3, 2, 2}, {2, 3, 3, 3}, {4, 4, 4, 4}}));
  // The largest --window and --flank the options allow: one window per chromosome, flanks cut
  // at its ends (their sums once overflowed: a division by a negative count, a crash).
  const int most = 2147483647;
  EXPECT_EQ(spans({{1, 40}, {41, 50}}, most, 0), (Spans{{1, 40, 1, 40}, {41, 50, 41, 50}}));
  EXPECT_EQ(spans({{1, 10}}, 5, most), (Spans{{1, 10, 1, 5}, {1, 10, 6, 10}}));
}

// Over many shapes: the cores of a chromosome cover it once, in order, ceil(n / W) of them,
// at most W long and within one marker of each other; each window is its core with
// min(F, markers left on that side of the chromosome) on either side.
TEST(ImportWindows, EveryMarkerInExactlyOneCore) {
  for (int n1 = 1; n1 <= 13; ++n1)
    for (int n2 = 1; n2 <= 9; n2 += 4)
      for (int W = 1; W <= 7; ++W)
        for (int F = 0; F <= 4; ++F) {
          const Chromosomes chromosomes{{1, n1}, {n1 + 1, n1 + n2}};
          const std::vector<Window> windows = layout_windows(chromosomes, W, F);
          std::vector<int> reported(n1 + n2 + 1, 0);
          std::size_t k = 0;
          for (const auto& [first, last] : chromosomes) {
            const int n = last - first + 1, cores = (n + W - 1) / W;
            int smallest = n, largest = 0, next = first;
            for (int c = 0; c < cores; ++c, ++k) {
              ASSERT_LT(k, windows.size());
              const Window& w = windows[k];
              EXPECT_EQ(w.core_first, next);
              next = w.core_last + 1;
              smallest = std::min(smallest, w.core_last - w.core_first + 1);
              largest = std::max(largest, w.core_last - w.core_first + 1);
              EXPECT_EQ(w.first, w.core_first - std::min(F, w.core_first - first));
              EXPECT_EQ(w.last, w.core_last + std::min(F, last - w.core_last));
              for (int m = w.core_first; m <= w.core_last; ++m) ++reported[m];
            }
            EXPECT_EQ(next, last + 1);
            EXPECT_LE(largest, W);
            EXPECT_LE(largest - smallest, 1);
          }
          EXPECT_EQ(k, windows.size());
          EXPECT_EQ(std::count(reported.begin() + 1, reported.end(), 1), n1 + n2)
              << "n1 " << n1 << " n2 " << n2 << " W " << W << " F " << F;
        }
}

}  // namespace
}  // namespace qt::import
