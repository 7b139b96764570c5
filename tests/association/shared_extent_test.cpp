// The plain reference's shared extents, worked by hand on a small map.
#include <gtest/gtest.h>

#include "reference/shared_extent.h"
#include "testutil.h"

namespace qt {
namespace {

class SharedExtentTest : public ::testing::Test {
 protected:
  DVector mdist = testing::dvec({0, 1, 3, 6});
  DVector Hsim = dvector(1, 2);
};

TEST_F(SharedExtentTest, ExtentsAroundAPointOnMarkerTwo) {
  struct Case {
    int differs;  // marker at which the second haplotype differs (0: none)
    double left, right;
  };
  const Case cases[] = {{0, 1, 5}, {1, 0, 5}, {2, 0, 5}, {3, 1, 0}, {4, 1, 2}};
  IVector h1 = testing::ivec({0, 1, 0, 1});
  for (const Case& c : cases) {
    IVector h2 = testing::ivec({0, 1, 0, 1});
    if (c.differs > 0) h2[c.differs] = 1 - h2[c.differs];
    shared_extent(h1, h2, mdist, 4, 1.0, 2, Hsim);
    EXPECT_EQ(Hsim[1], c.left) << "differs at " << c.differs;
    EXPECT_EQ(Hsim[2], c.right) << "differs at " << c.differs;
  }
}

TEST_F(SharedExtentTest, PointOnTheLastMarkerHasNoRightExtent) {
  IVector h = testing::ivec({2, 2, 2, 2});
  shared_extent(h, h, mdist, 4, 6.0, 4, Hsim);
  EXPECT_EQ(Hsim[1], 6);
  EXPECT_EQ(Hsim[2], 0);
}

}  // namespace
}  // namespace qt
