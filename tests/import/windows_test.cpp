#include <gtest/gtest.h>

#include "windows.h"

namespace qt::import {
namespace {

std::vector<std::pair<int, int>> spans(int n, int W, int S) {
  std::vector<std::pair<int, int>> out;
  for (const Window& w : layout_windows(n, W, S)) out.emplace_back(w.first, w.last);
  return out;
}

TEST(ImportWindows, TableOfLayouts) {
  using V = std::vector<std::pair<int, int>>;
  EXPECT_EQ(spans(10, 5, 5), (V{{1, 5}, {6, 10}}));
  EXPECT_EQ(spans(11, 5, 5), (V{{1, 5}, {6, 10}, {7, 11}}));   // the last window ends at marker n
  EXPECT_EQ(spans(12, 10, 5), (V{{1, 10}, {3, 12}}));
  EXPECT_EQ(spans(9, 4, 2), (V{{1, 4}, {3, 6}, {5, 8}, {6, 9}}));
  EXPECT_EQ(spans(3, 5, 1), (V{{1, 3}}));                       // fewer markers than W
  EXPECT_EQ(spans(7, 0, 0), (V{{1, 7}}));                       // no windows
  EXPECT_EQ(spans(20, 4, 10), (V{{1, 4}, {11, 14}, {17, 20}})); // steps longer than windows leave gaps
  EXPECT_EQ(spans(200, 10, 5).size(), 39u);                     // starts 1, 6, ..., 191
}

}  // namespace
}  // namespace qt::import
