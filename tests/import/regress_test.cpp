// The covariate regression, worked out by hand.
#include <gtest/gtest.h>

#include "error.h"
#include "regress.h"

namespace qt::import {
namespace {

#if QTSHARE_IMPORT_EIGEN

// x = 0 1 2 3, y = 1 2 4 7: slope 10 / 5 = 2, intercept 3.5 - 2 * 1.5 = 0.5.
TEST(ImportRegress, ResidualsOfTheLeastSquaresFit) {
  const std::vector<double> r = residuals({1, 2, 4, 7}, {{0, 1, 2, 3}}, {"x"});
  const std::vector<double> want = {0.5, -0.5, -0.5, 0.5};
  ASSERT_EQ(r.size(), want.size());
  for (std::size_t i = 0; i < r.size(); ++i) EXPECT_NEAR(r[i], want[i], 1e-12);
  // No covariates: the trait centred on its mean.
  const std::vector<double> c = residuals({1, 2, 6}, {}, {});
  EXPECT_NEAR(c[0], -2, 1e-12);
  EXPECT_NEAR(c[2], 3, 1e-12);
}

TEST(ImportRegress, RankDeficientDesignsAreRefused) {
  EXPECT_THROW(residuals({1, 2, 4, 7}, {{0, 1, 2, 3}, {0, 2, 4, 6}}, {"x", "2x"}), ImportError);
  EXPECT_THROW(residuals({1, 2, 4}, {{5, 5, 5}}, {"constant"}), ImportError);
  EXPECT_THROW(residuals({1, 2}, {{0, 1}, {3, 1}}, {"a", "b"}), ImportError);  // 2 offspring, 3 columns
}

#else

TEST(ImportRegress, NeedsEigen) { GTEST_SKIP() << "Eigen is not installed (Debian package libeigen3-dev)"; }

#endif

}  // namespace
}  // namespace qt::import
