// The simulation's random generator: reference outputs of its two published
// algorithms, and the shapes of the variates built on them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "random.h"

namespace qt::gen {
namespace {

TEST(Random, SplitmixGivesItsReferenceSequence) {
  std::uint64_t state = 1234567;
  const std::uint64_t want[] = {6457827717110365317ULL, 3203168211198807973ULL, 9817491932198370423ULL,
                                4593380528125082431ULL, 16408922859458223821ULL};
  // Each call advances state, so the values must be drawn in this order.
  for (std::uint64_t w : want) EXPECT_EQ(splitmix64(state), w);
}

TEST(Random, XoshiroStartsFromTheSplitmixOutputs) {
  // xoshiro256** worked through by hand (in exact 64-bit arithmetic) from the
  // state {6457827717110365317, 3203168211198807973, 9817491932198370423,
  // 4593380528125082431}.
  Random rng(1234567);
  // The first output depends on just one of the four state words; the later two also test how the
  // state is updated.
  EXPECT_EQ(rng.next(), 3504822795582309479ULL);
  EXPECT_EQ(rng.next(), 1819558768956484042ULL);
  EXPECT_EQ(rng.next(), 1250851346055027673ULL);
}

TEST(Random, StreamsDependOnSeedPurposeAndIndex) {
  const std::uint64_t base = Random::stream(7, 1, 1).next();
  EXPECT_EQ(Random::stream(7, 1, 1).next(), base);
  // Each line changes one argument and keeps the other two, so an argument that had no influence
  // would show up by itself.
  EXPECT_NE(Random::stream(8, 1, 1).next(), base);
  EXPECT_NE(Random::stream(7, 2, 1).next(), base);
  EXPECT_NE(Random::stream(7, 1, 2).next(), base);
}

TEST(Random, BelowCoversItsRangeEvenly) {
  Random rng(99);
  const int n = 30000;
  int counts[3] = {0, 0, 0};
  for (int i = 0; i < n; ++i) {
    const int v = rng.below(3);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3);
    ++counts[v];
  }
  // The binomial standard error of one count, sqrt(30000 * 2 / 9) or about 82, so a count may
  // stray about 408 from 10000.
  const double se = std::sqrt(n * (1.0 / 3) * (2.0 / 3));
  for (int c : counts) EXPECT_NEAR(c, n / 3.0, 5 * se);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(rng.below(1), 0);
}

TEST(Random, NormalHasMeanZeroAndVarianceOne) {
  Random rng(2024);
  const int n = 200000;
  double sum = 0, squares = 0;
  for (int i = 0; i < n; ++i) {
    const double z = rng.normal();
    sum += z;
    squares += z * z;
  }
  const double mean = sum / n;
  EXPECT_NEAR(mean, 0.0, 5 / std::sqrt(n));
  // The square of a standard normal has variance 2, so five standard errors are about 0.016 here.
  // The 2.0 matters: n is an int, and 2 / n would be 0.
  EXPECT_NEAR(squares / n - mean * mean, 1.0, 5 * std::sqrt(2.0 / n));
}

}  // namespace
}  // namespace qt::gen
