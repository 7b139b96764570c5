/*
 * Checks the index sorts, which leave the keys alone and write a one-based ranking, and the
 * in-place integer sort. Some tests pin the exact order of equal keys, so a change to the
 * algorithm can fail here even if its output is still sorted. The others check order and
 * completeness on generated keys, and compare the limited ranking with the full one.
 */
#include "support/sorting.h"

#include <gtest/gtest.h>

#include <vector>

#include "testutil.h"

namespace qt {
namespace {

std::vector<int> as_list(CIRow v, int n) {
  std::vector<int> out;
  for (int i = 1; i <= n; ++i) out.push_back(v[i]);
  return out;
}

// The expected order is not the input order: index 6 takes rank 2. The double and integer versions
// must agree on it, so a change to one has to be made in both.
TEST(Sorting, EightEqualKeysLandInTheFixedPermutation) {
  DVector v = testing::dvec({1, 1, 1, 1, 1, 1, 1, 1});
  IVector idx = ivector(1, 8);
  Quickindex(v, idx, 8);
  EXPECT_EQ(as_list(idx, 8), (std::vector<int>{1, 6, 7, 4, 5, 2, 3, 8}));
  IVector w = testing::ivec({3, 3, 3, 3, 3, 3, 3, 3});
  iQuickindex(w, idx, 8);
  EXPECT_EQ(as_list(idx, 8), (std::vector<int>{1, 6, 7, 4, 5, 2, 3, 8}));
}

// Seven keys, one fewer than above, keep ties in input order: the 0 at index 5, the 1s at 2, 4, 7,
// then the 2s at 1, 3, 6.
TEST(Sorting, ShortRangesKeepTheOrderOfEqualKeys) {
  DVector v = testing::dvec({2, 1, 2, 1, 0, 2, 1});
  IVector idx = ivector(1, 7);
  Quickindex(v, idx, 7);
  EXPECT_EQ(as_list(idx, 7), (std::vector<int>{5, 2, 4, 7, 1, 3, 6}));
}

TEST(Sorting, EmptyAndSingleVectors) {
  IVector idx = ivector(1, 1);
  DVector one = testing::dvec({4});
  Quickindex(one, idx, 1);
  EXPECT_EQ(idx[1], 1);
  IVector none = ivector(1, 0);
  // No expectation follows; returning normally from a length of 0 is the check.
  iQuicksort(none, 0);
}

TEST(Sorting, LongVectorsSortAndKeysStayUntouched) {
  // A deterministic scramble of 1000 keys with many repeats.
  const int n = 1000;
  DVector v = dvector(1, n);
  IVector k = ivector(1, n);
  unsigned s = 12345;
  for (int i = 1; i <= n; ++i) {
    s = s * 1103515245u + 12345u;
    k[i] = static_cast<int>((s >> 16) % 50);
    // Multiplying by 0.25 is exact in binary, so equal integers stay equal as doubles.
    v[i] = k[i] * 0.25;
  }
  DVector before = dvector(1, n);
  for (int i = 1; i <= n; ++i) before[i] = v[i];
  IVector idx = ivector(1, n);
  Quickindex(v, idx, n);
  std::vector<bool> seen(n + 1, false);
  for (int i = 1; i <= n; ++i) {
    EXPECT_EQ(v[i], before[i]);
    seen[idx[i]] = true;
    if (i > 1) {
      EXPECT_LE(v[idx[i - 1]], v[idx[i]]);
    }
  }
  // With n ranks and all n indices seen, none can appear twice.
  for (int i = 1; i <= n; ++i) EXPECT_TRUE(seen[i]);
  iQuicksort(k, n);
  for (int i = 2; i <= n; ++i) EXPECT_LE(k[i - 1], k[i]);
}

TEST(Sorting, UniqueMaximumRanksLast) {
  DVector w = testing::dvec({0.1, 0.3, 0.3, 0.9, 0.2, 0.1, 0.0, 0.3, 0.5, 0.2});
  IVector idx = ivector(1, 10);
  Quickindex(w, idx, 10);
  EXPECT_EQ(idx[10], 4);
}

// The ranking settled through a limit puts every key up to the limit where
// the full ranking puts it, equal keys in the same order; the later ranks
// hold the other indices.  Keys drawn from a few values, so that most are
// tied, and limits below, among and above them.
TEST(Sorting, RankingThroughALimitSettlesTheLeadingRanksAsTheFullRanking) {
  unsigned s = 2026;
  for (int trial = 0; trial < 400; ++trial) {
    s = s * 1103515245u + 12345u;
    const int n = 1 + static_cast<int>((s >> 16) % 400), spread = 1 + trial % 40;
    IVector v = ivector(1, n), full = ivector(1, n), part = ivector(1, n);
    for (int i = 1; i <= n; ++i) {
      s = s * 1103515245u + 12345u;
      v[i] = static_cast<int>((s >> 16) % static_cast<unsigned>(spread));
    }
    iQuickindex(v, full, n);
    // With spread 10 the keys are 0 to 9 and the limits -1, 0, 3, 5 and 10: the first settles no
    // rank, the last settles them all.
    for (const int limit : {-1, 0, spread / 3, spread / 2, spread}) {
      SCOPED_TRACE(::testing::Message() << "trial " << trial << " n " << n << " limit " << limit);
      iQuickindex_through(v, part, n, limit);
      std::vector<bool> seen(static_cast<std::size_t>(n) + 1, false);
      // Both loops share q, so the second starts at the first rank whose key exceeds the limit.
      int q = 1;
      for (; q <= n && v[full[q]] <= limit; ++q) ASSERT_EQ(part[q], full[q]) << "rank " << q;
      for (; q <= n; ++q) ASSERT_GT(v[part[q]], limit) << "rank " << q;
      for (int i = 1; i <= n; ++i) seen[static_cast<std::size_t>(part[i])] = true;
      for (int i = 1; i <= n; ++i) ASSERT_TRUE(seen[static_cast<std::size_t>(i)]) << "index " << i;
    }
  }
}

}  // namespace
}  // namespace qt
