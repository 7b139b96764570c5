#include "haplotype/alleletable.h"

#include <gtest/gtest.h>

#include <vector>

#include "haplotype/haptable.h"
#include "support/onebased.h"

namespace qt {
namespace {

std::vector<int> row_of(const AlleleTable& t, int k) {
  std::vector<int> v;
  for (int m = 1; m <= t.markers(); ++m) v.push_back(t[k][m]);
  return v;
}

TEST(AlleleTable, StartsAtZeroInBytes) {
  const AlleleTable t(3, 4);
  EXPECT_TRUE(t.bytes());
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(row_of(t, k), (std::vector<int>{0, 0, 0, 0}));
}

TEST(AlleleTable, CodesPastAByteWidenTheTableAndKeepEveryAllele) {
  // Codes 0 and 255 fit a byte; 256 and -1 do not.  Each table first takes
  // byte codes, then the wide one, then reads back everything it was given.
  const struct {
    int wide_code;
  } cases[] = {{256}, {-1}, {1000000}};
  for (const auto& c : cases) {
    AlleleTable t(2, 3);
    t.set(1, 1, 255);
    t.set(1, 3, 7);
    t.set(2, 2, 1);
    EXPECT_TRUE(t.bytes());
    t.set(2, 3, c.wide_code);
    EXPECT_FALSE(t.bytes()) << c.wide_code;
    EXPECT_EQ(row_of(t, 1), (std::vector<int>{255, 0, 7})) << c.wide_code;
    EXPECT_EQ(row_of(t, 2), (std::vector<int>{0, 1, c.wide_code})) << c.wide_code;
  }
}

TEST(AlleleTable, RowsCopyOutAndOverOthersInBothForms) {
  for (const int code : {9, 300}) {
    AlleleTable t(3, 2);
    t.set(1, 1, 4);
    t.set(1, 2, code);
    t.set(3, 1, 2);
    IVector out = ivector(1, 2);
    t.copy_row(1, out, 2);
    EXPECT_EQ(out[1], 4);
    EXPECT_EQ(out[2], code);
    t.assign_row(2, 1);  // row 2 becomes row 1, row 3 stays
    EXPECT_EQ(row_of(t, 2), (std::vector<int>{4, code}));
    EXPECT_EQ(row_of(t, 3), (std::vector<int>{2, 0}));
  }
}

}  // namespace
}  // namespace qt
