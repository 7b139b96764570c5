#include <gtest/gtest.h>

#include "collect.h"

namespace qt::import {
namespace {

// Printed p, permutations -> the table's p ("%.6g"), bound and standard error, worked by hand:
// se = sqrt(p(1-p)/n); a printed 0 stands for "below 1/n", or below 0.0000005 (half
// the last of qtshare's six decimals) once 1/n is smaller than that.
TEST(CollectPValues, BoundsAndStandardErrors) {
  struct Case {
    const char* printed;
    long n;
    const char* p;
    bool below;
    const char* se;
  };
  const Case cases[] = {
      {"0.500000", 100, "0.5", false, "0.05"},      // sqrt(0.25 / 100)
      {"0.010000", 10000, "0.01", false, "0.000995"},  // sqrt(0.0099 / 10000) = 0.00099499
      {"1.000000", 50, "1", false, "0"},
      {"0.000100", 10000, "0.0001", false, "0.0001"},  // sqrt(0.0001 * 0.9999 / 10000) = 9.9995e-05; the bound below has the same digits
      {"0.000000", 10000, "0.0001", true, "0"},
      {"0.000000", 1000, "0.001", true, "0"},
      {"0.000000", 3, "0.333333", true, "0"},
      {"0.000000", 2000000, "5e-07", true, "0"},
      {"0.000000", 10000000, "5e-07", true, "0"},        // 1e-07 would claim more than the print shows
      {"0.000001", 10000000, "1e-06", false, "3.16e-07"},  // sqrt(0.000001 * 0.999999 / 1e7)
  };
  for (const Case& c : cases) {
    const TablePValue t = table_pvalue(c.printed, c.n);
    EXPECT_EQ(t.p, c.p) << c.printed << " of " << c.n;
    EXPECT_EQ(t.below, c.below) << c.printed << " of " << c.n;
    EXPECT_EQ(t.se, c.se) << c.printed << " of " << c.n;
  }
}

}  // namespace
}  // namespace qt::import
