/*
 * Checks how a run of markers is cut into blocks and how one block's genotypes are taken out of
 * the full sample. The bounds table drives both: its entry k is the last marker before block k, so
 * block k covers bounds[k] + 1 to bounds[k + 1]. A shared two-family sample is first put in
 * smaller-allele-first order, then sliced, and the slices are expected to carry that order over.
 */
#include "estimation/blocks.h"

#include <gtest/gtest.h>

#include <vector>

#include "testutil.h"

namespace qt {
namespace {

TEST(BlockBounds, Layouts) {
  struct Case {
    int T, block;
    std::vector<int> bounds;
  };
  const Case cases[] = {
      {10, 3, {0, 3, 6, 9, 10}},  // a short last block of one marker
      {9, 3, {0, 3, 6, 9}},       // no short block
      {4, 7, {0, 4}},             // block >= T: one block
      {5, 5, {0, 5}},
      {3, 1, {0, 1, 2, 3}},       // one marker per block
  };
  for (const Case& c : cases) {
    const IVector b = block_bounds(c.T, c.block);
    std::vector<int> got;
    // Reading up to hi() compares the table's length as well, so an extra or missing block fails.
    for (int k = 1; k <= b.hi(); ++k) got.push_back(b[k]);
    EXPECT_EQ(got, c.bounds) << "T=" << c.T << " block=" << c.block;
  }
}

// Two families over three markers; family 1 has two children, family 2 one.
Sample genotypes() {
  Sample s = make_sample(testing::ivec({2, 1}), 3);
  // Indexed by family, allele of the pair, then marker: family 1's father has 3/1 at marker 1,
  // 2/-1 at marker 2 and -1/-1 at marker 3.
  const int f[2][2][3] = {{{3, 2, -1}, {1, -1, -1}}, {{4, 0, 1}, {4, 1, 0}}};
  const int mo[2][2][3] = {{{0, 1, 2}, {0, 1, 2}}, {{2, -1, 1}, {0, 1, -1}}};
  const int ch[2][2][2][3] = {{{{1, 1, 1}, {0, 0, 0}}, {{5, -1, 2}, {1, 3, -1}}},
                              {{{0, 1, 2}, {2, 1, 0}}, {{9, 9, 9}, {9, 9, 9}}}};
  for (int i = 1; i <= 2; ++i) {
    for (int m = 1; m <= 3; ++m) {
      s.father1[i][m] = f[i - 1][0][m - 1];
      s.father2[i][m] = f[i - 1][1][m - 1];
      s.mother1[i][m] = mo[i - 1][0][m - 1];
      s.mother2[i][m] = mo[i - 1][1][m - 1];
      for (int k = 1; k <= 2; ++k) {
        s.child1[i][k][m] = ch[i - 1][k - 1][0][m - 1];
        s.child2[i][k][m] = ch[i - 1][k - 1][1][m - 1];
      }
    }
  }
  return s;
}

// Turns a 1-based row into a 0-based vector, so that one EXPECT_EQ compares all n markers.
std::vector<int> row(CIRow r, int n) {
  std::vector<int> v;
  for (int m = 1; m <= n; ++m) v.push_back(r[m]);
  return v;
}

TEST(OrderAllelePairs, SmallerAlleleFirstForEveryone) {
  Sample s = genotypes();
  order_allele_pairs(s, 3);
  // (3,1) -> (1,3), (2,-1) -> (-1,2), (-1,-1) and (4,4) stay.
  EXPECT_EQ(row(s.father1[1], 3), (std::vector<int>{1, -1, -1}));
  EXPECT_EQ(row(s.father2[1], 3), (std::vector<int>{3, 2, -1}));
  // Each marker is ordered on its own: 4/4 and 0/1 stay, while 1/0 at marker 3 is exchanged.
  EXPECT_EQ(row(s.father1[2], 3), (std::vector<int>{4, 0, 0}));
  EXPECT_EQ(row(s.father2[2], 3), (std::vector<int>{4, 1, 1}));
  EXPECT_EQ(row(s.mother1[2], 3), (std::vector<int>{0, -1, -1}));
  EXPECT_EQ(row(s.mother2[2], 3), (std::vector<int>{2, 1, 1}));
  // Every child is ordered, not only the first.
  EXPECT_EQ(row(s.child1[1][1], 3), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(row(s.child2[1][1], 3), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(row(s.child1[1][2], 3), (std::vector<int>{1, -1, -1}));
  EXPECT_EQ(row(s.child2[1][2], 3), (std::vector<int>{5, 3, 2}));
  EXPECT_EQ(row(s.child1[2][1], 3), (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(row(s.child2[2][1], 3), (std::vector<int>{2, 1, 2}));
  // Entries beyond numch[i] are not touched.
  EXPECT_EQ(row(s.child1[2][2], 3), (std::vector<int>{9, 9, 9}));
}

TEST(BlockGenotypes, SecondBlockCopiesItsOwnMarkersAndAlleleCounts) {
  Sample s = genotypes();
  order_allele_pairs(s, 3);
  // The bounds are 0, 2, 3, so block 2 starts at 2 + 1 = 3 and holds 3 - 2 = 1 marker. Inside the
  // block that marker has index 1.
  const IVector bounds = block_bounds(3, 2);  // blocks 1-2 and 3
  const IVector nall = testing::ivec({5, 4, 3});
  const BlockGenotypes g = block_genotypes(s, 2, bounds, nall);
  EXPECT_EQ(g.b, 2);
  EXPECT_EQ(g.first, 3);
  EXPECT_EQ(g.nmark, 1);
  EXPECT_EQ(row(g.nall, 1), (std::vector<int>{3}));
  EXPECT_EQ(g.families, 2);
  EXPECT_EQ(row(g.numch, 2), (std::vector<int>{2, 1}));
  EXPECT_EQ(g.father1[1][1], -1);
  EXPECT_EQ(g.father2[1][1], -1);
  EXPECT_EQ(g.mother1[2][1], -1);
  EXPECT_EQ(g.mother2[2][1], 1);
  // Global marker 3 of this child was 2/-1 before ordering.
  EXPECT_EQ(g.child1[1][2][1], -1);
  EXPECT_EQ(g.child2[1][2][1], 2);
  EXPECT_EQ(g.child1[2][1][1], 0);
  EXPECT_EQ(g.child2[2][1][1], 2);
  // Block 1 comes from the same sample and keeps markers 1 and 2, without the third.
  const BlockGenotypes g1 = block_genotypes(s, 1, bounds, nall);
  EXPECT_EQ(row(g1.nall, 2), (std::vector<int>{5, 4}));
  EXPECT_EQ(row(g1.child2[1][2], 2), (std::vector<int>{5, 3}));
}

}  // namespace
}  // namespace qt
