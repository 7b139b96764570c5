#include "estimation/joinblocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "emtestutil.h"
#include "support/threads.h"
#include "testutil.h"

namespace qt {
namespace {

using testing::Cfg;
using testing::cfgs;
using testing::family_of;

BlockKept kept(const std::vector<std::int64_t>& codes, const std::vector<std::vector<Cfg>>& fam) {
  BlockKept k;
  k.cfg = cfgs(fam);
  k.list = lvector(1, static_cast<int>(codes.size()));
  for (std::size_t j = 0; j < codes.size(); ++j) k.list[j + 1] = codes[j];
  return k;
}

std::vector<int> alleles(const HapTable& J, int k, int T) {
  std::vector<int> v;
  for (int m = 1; m <= T; ++m) v.push_back(J.alleles[k][m]);
  return v;
}

TEST(Joinblocks, OneBlockRunsTheEmAgainOverTheKeptConfigurations) {
  // Two markers with 2 and 3 alleles: code = allele1 + 2 allele2.
  std::vector<BlockKept> b;
  b.push_back(kept({5, 0, 3}, {{{1, 2, 1, 3}}, {{3, 3, 2, 2}}}));
  const IVector bounds = testing::ivec({0, 2});
  const IVector nall = testing::ivec({2, 3});
  std::vector<int> iterations;
  const HapTable J = joinblocks(b, bounds, nall, 2, false, iterations);
  ASSERT_EQ(J.N, 3);
  EXPECT_EQ(alleles(J, 1, 2), (std::vector<int>{1, 2}));
  EXPECT_EQ(alleles(J, 2, 2), (std::vector<int>{0, 0}));
  EXPECT_EQ(alleles(J, 3, 2), (std::vector<int>{1, 1}));
  // Counts 2, 3, 3 of 8 haplotypes.
  EXPECT_EQ(J.freq[1], 0.25);
  EXPECT_EQ(J.freq[2], 0.375);
  EXPECT_EQ(J.freq[3], 0.375);
  EXPECT_EQ(family_of(J.cfg, 1), (std::vector<Cfg>{{1, 2, 1, 3}}));
  EXPECT_EQ(family_of(J.cfg, 2), (std::vector<Cfg>{{3, 3, 2, 2}}));
  EXPECT_EQ(iterations, (std::vector<int>{3}));
}

TEST(Joinblocks, TwoBlocksWithOneConfigurationPerFamily) {
  // Markers with 2, 2, 3 alleles in blocks 1-2 and 3.  Block 1 codes 3, 0, 2
  // are (1,1), (0,0), (0,1); block 2 codes 2, 0 are alleles 2, 0.
  std::vector<BlockKept> b;
  b.push_back(kept({3, 0, 2}, {{{1, 2, 2, 3}}, {{3, 3, 1, 2}}}));
  b.push_back(kept({2, 0}, {{{1, 1, 2, 1}}, {{2, 1, 2, 2}}}));
  const IVector bounds = testing::ivec({0, 2, 3});
  const IVector nall = testing::ivec({2, 2, 3});
  std::vector<int> iterations;
  const HapTable J = joinblocks(b, bounds, nall, 3, false, iterations);
  // Product indices (q - 1) * 3 + r: family 1 (1, 2, 5, 3), family 2 (6, 3, 4, 5).
  ASSERT_EQ(J.N, 6);
  const std::vector<std::vector<int>> rows = {{1, 1, 2}, {0, 0, 2}, {0, 0, 0},
                                              {0, 1, 2}, {0, 1, 0}, {1, 1, 0}};
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(alleles(J, k, 3), rows[k - 1]) << k;
  const double freq[] = {0.125, 0.125, 0.25, 0.25, 0.125, 0.125};
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(J.freq[k], freq[k - 1]) << k;
  EXPECT_EQ(family_of(J.cfg, 1), (std::vector<Cfg>{{1, 2, 3, 4}}));
  EXPECT_EQ(family_of(J.cfg, 2), (std::vector<Cfg>{{5, 4, 6, 3}}));
  EXPECT_EQ(iterations, (std::vector<int>{3}));
}

TEST(Joinblocks, AllelesFollowEachHaplotypeBackThroughEveryJoin) {
  // Three one-marker blocks of 4 alleles (codes = alleles), listed in
  // different orders, one configuration per family.  Join 1 numbers the
  // pairs (block-1 haplotype, block-2 position): family 1 (1,2) (2,1) (3,4)
  // (4,3), family 2 (4,1) (1,1): haplotypes 1..6.  Join 2 adds block-3
  // positions 4, 3, 2, 1 and 2, 3.  Haplotype 5 is block-1 position 4
  // (allele 2), block-2 position 1 (2), block-3 position 2 (3).
  std::vector<BlockKept> b;
  b.push_back(kept({3, 1, 0, 2}, {{{1, 2, 3, 4}}, {{4, 4, 1, 1}}}));
  b.push_back(kept({2, 0, 1, 3}, {{{2, 1, 4, 3}}, {{1, 1, 1, 1}}}));
  b.push_back(kept({1, 3, 2, 0}, {{{4, 3, 2, 1}}, {{2, 2, 3, 3}}}));
  const IVector bounds = testing::ivec({0, 1, 2, 3});
  const IVector nall = testing::ivec({4, 4, 4});
  std::vector<int> iterations;
  const HapTable J = joinblocks(b, bounds, nall, 3, false, iterations);
  ASSERT_EQ(J.N, 6);
  const std::vector<std::vector<int>> rows = {{3, 0, 0}, {1, 2, 2}, {0, 3, 3},
                                              {2, 1, 1}, {2, 2, 3}, {3, 2, 2}};
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(alleles(J, k, 3), rows[k - 1]) << k;
  // 8 haplotype copies: 1..4 once each, 5 and 6 twice.
  const double freq[] = {0.125, 0.125, 0.125, 0.125, 0.25, 0.25};
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(J.freq[k], freq[k - 1]) << k;
  EXPECT_EQ(family_of(J.cfg, 1), (std::vector<Cfg>{{1, 2, 3, 4}}));
  EXPECT_EQ(family_of(J.cfg, 2), (std::vector<Cfg>{{5, 5, 6, 6}}));
  EXPECT_EQ(iterations.size(), 2u);
}

TEST(Joinblocks, FrequenciesAreRenormalisedAfterTheLastPruning) {
  // One marker per block, two alleles, codes = alleles.  Family 4's second
  // block-2 configuration joins into (3, 2 | 3, 2), product haplotypes no one
  // else carries: from share 1/2 it falls to about 1/2400 after one
  // iteration and is dropped, taking its mass with it.  Haplotypes 1 and 4
  // get identical sums, so each ends at exactly 1/2.
  std::vector<BlockKept> b;
  const std::vector<Cfg> one = {{1, 2, 1, 2}};
  b.push_back(kept({0, 1}, {one, one, one, one}));
  b.push_back(kept({0, 1}, {one, one, one, {{1, 2, 1, 2}, {2, 1, 2, 1}}}));
  const IVector bounds = testing::ivec({0, 1, 2});
  const IVector nall = testing::ivec({2, 2});
  std::vector<int> iterations;
  const HapTable J = joinblocks(b, bounds, nall, 2, false, iterations);
  ASSERT_EQ(J.N, 2);
  EXPECT_EQ(alleles(J, 1, 2), (std::vector<int>{0, 0}));
  EXPECT_EQ(alleles(J, 2, 2), (std::vector<int>{1, 1}));
  EXPECT_EQ(J.freq[1], 0.5);
  EXPECT_EQ(J.freq[2], 0.5);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(family_of(J.cfg, i), (std::vector<Cfg>{{1, 2, 1, 2}}));
}

TEST(Joinblocks, TooManyEvenCandidatesKeepExactlyAHundred) {
  // One family, 11 configurations on each side, each made of four
  // haplotypes of its own: 121 candidates of equal weight, share 1/121 each.
  std::vector<Cfg> side;
  std::vector<std::int64_t> codes;
  for (int j = 0; j < 11; ++j) side.push_back({4 * j + 1, 4 * j + 2, 4 * j + 3, 4 * j + 4});
  for (int c = 0; c < 44; ++c) codes.push_back(c);
  std::vector<BlockKept> b;
  b.push_back(kept(codes, {side}));
  b.push_back(kept(codes, {side}));
  const IVector bounds = testing::ivec({0, 1, 2});
  const IVector nall = testing::ivec({44, 44});
  std::vector<int> iterations;
  const HapTable J = joinblocks(b, bounds, nall, 2, false, iterations);
  ASSERT_EQ(J.cfg.n[1], 100);
  EXPECT_EQ(J.N, 400);
  std::set<std::vector<int>> pairs;
  for (int k = 1; k <= J.N; ++k) pairs.insert(alleles(J, k, 2));
  EXPECT_EQ(pairs.size(), 400u);
  for (int k = 1; k <= J.N; ++k) EXPECT_NEAR(J.freq[k], 1.0 / 400, 1e-15);
}

TEST(KeepByRankJoined, RanksInTheLayoutOfTheSecondBlock) {
  // nj = 2 current configurations, kb = 3 block configurations.  Equal
  // weights: six keys are ranked by insertion, which keeps the layout
  // positions 1..6 in order; ranks 6..1 give layout positions 6..1, that is
  // (j, l) = (2,3), (1,3), (2,2), (1,2), (2,1), (1,1).
  const DVector equal = testing::dvec({1, 1, 1, 1, 1, 1});
  EXPECT_EQ(keep_by_rank_joined(equal, 2, 3), (std::vector<int>{6, 3, 5, 2, 4, 1}));
  // Distinct weights: heaviest first whatever the layout.
  const DVector w = testing::dvec({1, 5, 3, 2, 6, 4});
  EXPECT_EQ(keep_by_rank_joined(w, 2, 3), (std::vector<int>{5, 2, 6, 3, 4, 1}));
}

// 1000 families over seven blocks of four biallelic markers, 1 to 8 kept
// configurations per family and block, mostly of a few common haplotypes:
// the joins hold thousands of candidates each and share their work among
// the threads, and on the X chromosome the haplotypes are many enough for
// their alleles to be followed back side by side.  On 2, 4 and 15 threads every frequency, allele, family
// configuration and iteration count is that of one thread, on an
// autosome and on the X chromosome.
// Whether the haplotypes of c are numbered 1..H in order of first appearance
// over families, configurations and ff, fs, mf, ms: each number met for the
// first time is one more than the largest met before.
bool numbered_in_order_of_first_appearance(const CfgTable& c, int H) {
  int most = 0;
  for (int i = 1; i <= c.families(); ++i)
    for (const Cfg& q : family_of(c, i))
      for (const int h : q) {
        if (h > most + 1 || h < 1) return false;
        if (h == most + 1) ++most;
      }
  return most == H;
}

TEST(Joinblocks, OnAnyThreadCountTheResultOfOneThread) {
  std::uint64_t state = 777;
  auto draw = [&](int n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(n));
  };
  constexpr int nfam = 1000, NB = 7, block = 4, T = NB * block;
  std::vector<std::int64_t> codes;
  for (int c = 0; c < 16; ++c) codes.push_back(c);
  std::vector<BlockKept> b;
  for (int k = 0; k < NB; ++k) {
    std::vector<std::vector<Cfg>> fam(nfam);
    for (auto& f : fam) {
      const int n = 1 + draw(8);
      auto hap = [&] { return draw(4) == 0 ? 1 + draw(16) : 1 + draw(3); };
      for (int j = 0; j < n; ++j) f.push_back({hap(), hap(), hap(), hap()});
    }
    b.push_back(kept(codes, fam));
  }
  IVector bounds = ivector(1, NB + 1);
  for (int k = 1; k <= NB + 1; ++k) bounds[k] = (k - 1) * block;
  IVector nall = ivector(1, T);
  for (int m = 1; m <= T; ++m) nall[m] = 2;
  const int before = max_threads();
  for (const bool x : {false, true}) {
    use_threads(1);
    std::vector<int> want_iterations;
    const HapTable want = joinblocks(b, bounds, nall, T, x, want_iterations);
    ASSERT_GT(want.N, 50);
    // The kept candidates are pruned from many more, so a haplotype's first
    // family among those keeping it is often not the first to list it.
    EXPECT_TRUE(numbered_in_order_of_first_appearance(want.cfg, want.N));
    for (const int threads : {2, 4, 15}) {
      SCOPED_TRACE(std::to_string(threads) + (x ? " threads, X chromosome" : " threads"));
      use_threads(threads);
      std::vector<int> iterations;
      const HapTable got = joinblocks(b, bounds, nall, T, x, iterations);
      EXPECT_EQ(iterations, want_iterations);
      ASSERT_EQ(got.N, want.N);
      int differ = 0;
      for (int k = 1; k <= want.N; ++k) {
        differ += got.freq[k] != want.freq[k];
        differ += alleles(got, k, T) != alleles(want, k, T);
      }
      for (int i = 1; i <= nfam; ++i) differ += family_of(got.cfg, i) != family_of(want.cfg, i);
      EXPECT_EQ(differ, 0);
    }
  }
  use_threads(before);
}

}  // namespace
}  // namespace qt
