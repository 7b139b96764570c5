/*
 * Checks two building blocks of the association tests: the random stream, against fixed draws and
 * against a plain draw-by-draw loop, and the lengths two haplotypes share either side of a point,
 * against extents worked by hand.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "association/rand1.h"
#include "association/simi.h"
#include "testutil.h"

namespace qt {
namespace {

TEST(Rand1, FirstDrawsFromTheFixedSeeds) {
  Rand1State random;  // 13, 11, 3
  const double first = rand1_next(random);
  // One draw multiplies the seeds: 13 * 171 = 2223, 11 * 172 = 1892, 3 * 170 = 510.
  EXPECT_EQ(random.x, 2223);
  EXPECT_EQ(random.y, 1892);
  EXPECT_EQ(random.z, 510);
  const char* expected[] = {"0.152684", "0.154585", "0.311662", "0.970276"};
  // Braces evaluate left to right, so the draws keep stream order.
  double draws[4] = {first, rand1_next(random), rand1_next(random), rand1_next(random)};
  for (int i = 0; i < 4; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "%f", draws[i]);
    EXPECT_STREQ(text, expected[i]);
  }
  for (int i = 0; i < 100000; ++i) {
    const double u = rand1_next(random);
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
  }
}

TEST(Rand1, SkippingAheadLeavesTheStatesOfThatManyDraws) {
  for (long long steps : {0LL, 1LL, 2LL, 3LL, 1000LL, 30268LL, 123457LL}) {
    Rand1State random;
    for (long long i = 0; i < steps; ++i) rand1_next(random);
    const Rand1State s = rand1_skip({13, 11, 3}, steps);
    EXPECT_EQ(s.x, random.x) << steps;
    EXPECT_EQ(s.y, random.y) << steps;
    EXPECT_EQ(s.z, random.z) << steps;
  }
}

class SimiTest : public ::testing::Test {
 protected:
  DVector mdist = testing::dvec({0, 1, 3, 6});
  DVector Hsim = dvector(1, 2);
};

TEST_F(SimiTest, ExtentsAroundAPointOnMarkerTwo) {
  struct Case {
    int differs;  // marker at which the second haplotype differs (0: none)
    double left, right;
  };
  // The point is at 1: a difference at marker 4 leaves 1 - 0 on the left and 3 - 1 = 2 on the
  // right; one at marker 2 itself ends only the left extent.
  const Case cases[] = {{0, 1, 5}, {1, 0, 5}, {2, 0, 5}, {3, 1, 0}, {4, 1, 2}};
  IVector h1 = testing::ivec({0, 1, 0, 1});
  for (const Case& c : cases) {
    IVector h2 = testing::ivec({0, 1, 0, 1});
    if (c.differs > 0) h2[c.differs] = 1 - h2[c.differs];
    simi(h1, h2, mdist, 4, 1.0, 2, Hsim);
    EXPECT_EQ(Hsim[1], c.left) << "differs at " << c.differs;
    EXPECT_EQ(Hsim[2], c.right) << "differs at " << c.differs;
  }
}

TEST_F(SimiTest, PointOnTheLastMarkerHasNoRightExtent) {
  IVector h = testing::ivec({2, 2, 2, 2});
  simi(h, h, mdist, 4, 6.0, 4, Hsim);
  EXPECT_EQ(Hsim[1], 6);
  EXPECT_EQ(Hsim[2], 0);
}

}  // namespace
}  // namespace qt
