/*
 * Checks the small integer routines on haplotypes and genotypes with values worked out by hand:
 * matching alleles against a genotype, turning an allele vector into a single code and back, and
 * comparing or copying vectors. Vectors are indexed from 1 and -1 stands for a missing allele. The
 * code tests pair INdex with Arrayindex, since each must undo the other for codes within the range
 * of the radices.
 */
#include "haplotype/primitives.h"

#include <gtest/gtest.h>

#include "testutil.h"

namespace qt {
namespace {

using testing::ivec;

// The first two arguments are the alleles carried, the last two the genotype, in either order. One
// missing allele still leaves the other to be matched: -1/5 fits 3/5, -1/4 does not.
TEST(Primitives, CompgpLooksAtTheGenotypeSideForMissing) {
  EXPECT_EQ(compgp(3, 5, 5, 3), 1);
  EXPECT_EQ(compgp(3, 5, 3, 3), 0);
  EXPECT_EQ(compgp(3, 5, -1, 5), 1);
  EXPECT_EQ(compgp(3, 5, -1, 4), 0);
  EXPECT_EQ(compgp(3, 5, 5, -1), 1);
  EXPECT_EQ(compgp(3, 5, -1, -1), 1);
}

// With parents 0/1 and 2/3, child 3/1 fits, but 0/1 would need both alleles from the first parent.
TEST(Primitives, CompgenccTakesOneAlleleFromEachParent) {
  EXPECT_EQ(compgencc(0, 1, 2, 3, 3, 1), 1);
  EXPECT_EQ(compgencc(0, 1, 2, 3, 0, 1), 0);
  EXPECT_EQ(compgencc(0, 1, 2, 3, -1, 2), 1);
  EXPECT_EQ(compgencc(0, 1, 2, 3, -1, 4), 0);
  EXPECT_EQ(compgencc(0, 1, 2, 3, -1, -1), 1);
  EXPECT_EQ(compgencc(1, 0, 3, 2, 2, 0), 1);
}

TEST(Primitives, CompgensCountsMismatches) {
  struct Case {
    int c, d, mismatches;
  };
  const Case cases[] = {{2, 1, 0}, {1, 3, 1}, {3, 4, 2}, {-1, 3, 1}, {-1, 1, 0}, {-1, -1, 0}};
  IVector a = ivec({1}), b = ivec({2});
  for (const Case& k : cases) {
    IVector c = ivec({k.c}), d = ivec({k.d});
    for (int t = 0; t <= 2; ++t)
      EXPECT_EQ(compgens(a, b, c, d, 1, t), k.mismatches <= t ? 1 : 0) << k.c << "," << k.d << " t=" << t;
  }
  // Multisets: {1,1} against {1,2} is one mismatch.
  IVector one = ivec({1}), two = ivec({2});
  EXPECT_EQ(compgens(one, one, one, two, 1, 0), 0);
  EXPECT_EQ(compgens(one, one, one, two, 1, 1), 1);
  // Mismatches add up over markers; n = 0 always passes.
  IVector h1 = ivec({0, 0, 0}), h2 = ivec({1, 1, 1}), g1 = ivec({2, 0, 1}), g2 = ivec({2, 1, 1});
  // Pair 0/1 against 2/2, 0/1 and 1/1 gives 2 + 0 + 1 = 3 mismatches, so a limit of 2 fails and 3
  // passes.
  EXPECT_EQ(compgens(h1, h2, g1, g2, 3, 2), 0);
  EXPECT_EQ(compgens(h1, h2, g1, g2, 3, 3), 1);
  EXPECT_EQ(compgens(h1, h2, g1, g2, 0, -1), 1);
}

TEST(Primitives, HaplotypeCodeRoundTrip) {
  IVector radix = ivec({2, 3, 4});
  IVector v = ivec({1, 0, 2});
  // Position 1 has weight 1, position 2 weight 2, position 3 weight 2 * 3: 1 + 0 + 2 * 6 = 13.
  EXPECT_EQ(INdex(v, 3, radix), 13);
  IVector back = ivector(1, 3);
  Arrayindex(13, back, 3, radix);
  EXPECT_EQ(back[1], 1);
  EXPECT_EQ(back[2], 0);
  EXPECT_EQ(back[3], 2);
  for (int code = 0; code < 24; ++code) {
    Arrayindex(code, back, 3, radix);
    EXPECT_EQ(INdex(back, 3, radix), code);
  }
}

TEST(Primitives, BinaryDigitsVaryPositionOneFastest) {
  IVector radix = ivec({2, 2, 2});
  IVector v = ivector(1, 3);
  const int expected[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                              {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  for (int j = 1; j <= 8; ++j) {
    Arrayindex(j - 1, v, 3, radix);
    for (int m = 1; m <= 3; ++m) EXPECT_EQ(v[m], expected[j - 1][m - 1]);
  }
}

// 5 leaves digit 1 and carries 2, which the last position takes whole. Digits stay below their
// radix only for codes below the product of the radices.
TEST(Primitives, TopDigitIsNotReduced) {
  IVector radix = ivec({2, 2});
  IVector v = ivector(1, 2);
  Arrayindex(5, v, 2, radix);
  EXPECT_EQ(v[1], 1);
  EXPECT_EQ(v[2], 2);
}

TEST(Primitives, WideCodesAreExact) {
  // 40 biallelic markers: beyond 32 bits, still exact in 64.
  IVector radix = ivector(1, 40);
  IVector v = ivector(1, 40);
  for (int m = 1; m <= 40; ++m) {
    radix[m] = 2;
    v[m] = (m % 3 == 0) ? 1 : 0;
  }
  // Sets the digit of weight 2^39, which the pattern above leaves at 0, so the shift below must
  // give exactly 1.
  v[40] = 1;
  const std::int64_t code = INdex(v, 40, radix);
  EXPECT_EQ(code >> 39, 1);
  IVector back = ivector(1, 40);
  Arrayindex(code, back, 40, radix);
  for (int m = 1; m <= 40; ++m) EXPECT_EQ(back[m], v[m]);
}

TEST(Primitives, Vectors) {
  IVector a = ivec({1, 2, 3}), b = ivec({1, 2, 4});
  EXPECT_EQ(compvect(a, b, 2), 1);
  EXPECT_EQ(compvect(a, b, 3), 0);
  EXPECT_EQ(compvect(a, b, 0), 1);
  IVector c = ivector(1, 3);
  cpvect(a, c, 3);
  EXPECT_EQ(compvect(a, c, 3), 1);
}

}  // namespace
}  // namespace qt
