#include "estimation/block_em.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "emtestutil.h"
#include "haplotype/cfgweight.h"
#include "support/threads.h"
#include "testutil.h"

namespace qt {
namespace {

using testing::Cfg;
using testing::cfgs;
using testing::family_of;
using testing::stdout_of;

TEST(Cfgweight, ClosedFormsOfTheWeight) {
  // p = 0.4, 0.3, 0.2, 0.1 for haplotypes 1..4; a = 1, b = 2, e = 3.
  const DVector p = testing::dvec({0.4, 0.3, 0.2, 0.1});
  struct Case {
    Cfg c;
    double w;
  };
  const Case cases[] = {
      {{1, 1, 1, 1}, 0.4 * 0.4 * 0.4 * 0.4},          // p^4: 2 p^2 p^2 halved
      {{1, 2, 1, 2}, 4 * 0.4 * 0.4 * 0.3 * 0.3},      // same pair: 2 (2pq)(2pq) halved
      {{1, 2, 2, 1}, 4 * 0.4 * 0.4 * 0.3 * 0.3},      // same unordered pair
      {{1, 2, 1, 3}, 8 * 0.4 * 0.4 * 0.3 * 0.2},      // pairs differ: no halving
      {{1, 1, 2, 3}, 4 * 0.4 * 0.4 * 0.3 * 0.2},      // homozygous father
      {{2, 3, 1, 1}, 4 * 0.4 * 0.4 * 0.3 * 0.2},      // father and mother exchanged
      {{4, 3, 3, 4}, 4 * 0.1 * 0.1 * 0.2 * 0.2},
  };
  for (const Case& t : cases)
    EXPECT_NEAR(cfgweight(t.c[0], t.c[1], t.c[2], t.c[3], p, false), t.w, 1e-15)
        << t.c[0] << t.c[1] << t.c[2] << t.c[3];
}

// On the X chromosome the father's one haplotype (a = b) weighs p[a], the
// mother's pair as on an autosome, and the parents are never exchangeable.
TEST(Cfgweight, OnTheXChromosomeTheFatherCarriesOneHaplotype) {
  const DVector p = testing::dvec({0.4, 0.3, 0.2, 0.1});
  struct Case {
    Cfg c;
    double w;
  };
  const Case cases[] = {
      {{1, 1, 1, 1}, 0.4 * 0.4 * 0.4},      // p[1] p[1]^2: not halved
      {{1, 1, 2, 3}, 0.4 * 2 * 0.3 * 0.2},  // heterozygous mother: 2 p q
      {{2, 2, 1, 2}, 0.3 * 2 * 0.4 * 0.3},  // the father's haplotype among the mother's
      {{4, 4, 3, 3}, 0.1 * 0.2 * 0.2},
  };
  for (const Case& t : cases)
    EXPECT_NEAR(cfgweight(t.c[0], t.c[1], t.c[2], t.c[3], p, true), t.w, 1e-15)
        << t.c[0] << t.c[1] << t.c[2] << t.c[3];
}

TEST(Emfreq, SingleHaplotypeStopsAfterOneIteration) {
  const CfgTable c = cfgs({{{1, 1, 1, 1}}, {{1, 1, 1, 1}}, {{1, 1, 1, 1}}});
  EmResult r;
  EXPECT_EQ(stdout_of([&] { r = emfreq(1, 1.0, c, false); }), "");
  EXPECT_EQ(r.iterations, 1);
  EXPECT_TRUE(r.converged);
  EXPECT_EQ(r.p[1], 1.0);
}

TEST(Emfreq, FixedCountsConvergeInTheThirdIteration) {
  // Single configurations: the first M-step gives the final counts / 8;
  // iteration 2 changes L, iteration 3 repeats it exactly.
  const CfgTable c = cfgs({{{1, 2, 1, 3}}, {{3, 3, 2, 2}}});
  const EmResult r = emfreq(3, 1.0 / 3, c, false);
  EXPECT_EQ(r.iterations, 3);
  EXPECT_EQ(r.p[1], 0.25);
  EXPECT_EQ(r.p[2], 0.375);
  EXPECT_EQ(r.p[3], 0.375);
}

// A families carry (1,3|3,3) only, C families may carry (1,3|3,3) or
// (2,3|3,3).  Every weight is 4 p p3^3, so p3 = 3/4 from the first M-step on
// and u = p1 / (p1 + p2) follows u' = (A + C u) / (A + C), u0 = 1/2:
// 1 - u_k = r^k / 2 with r = C / (A + C).  For k >= 3 the log-likelihood
// rises by A ln(u_{k-1} / u_{k-2}) in iteration k.  With A = 2 the change
// first drops below 0.001 in iteration 200 for C = 150 (0.001005 in 199,
// 0.000991 in 200) and in iteration 201 for C = 151 (0.0010026 in 200).
CfgTable slow_em(int A, int C) {
  std::vector<std::vector<Cfg>> fam;
  for (int i = 0; i < A; ++i) fam.push_back({{1, 3, 3, 3}});
  for (int i = 0; i < C; ++i) fam.push_back({{1, 3, 3, 3}, {2, 3, 3, 3}});
  return cfgs(fam);
}

TEST(Emfreq, ConvergingInTheLastIterationPrintsNoWarning) {
  const CfgTable c = slow_em(2, 150);
  EmResult r;
  EXPECT_EQ(stdout_of([&] { r = emfreq(3, 1.0 / 3, c, false); }), "");
  EXPECT_TRUE(r.converged);
  EXPECT_EQ(r.iterations, 200);
  const double rk = std::pow(150.0 / 152.0, 200);
  EXPECT_NEAR(r.p[1], (1 - rk / 2) / 4, 1e-12);
  EXPECT_NEAR(r.p[2], rk / 8, 1e-12);
  EXPECT_NEAR(r.p[3], 0.75, 1e-12);
}

TEST(Emfreq, NeverConvergingWarnsOnceAndKeepsTheLastFrequencies) {
  const CfgTable c = slow_em(2, 151);
  EmResult r;
  EXPECT_EQ(stdout_of([&] { r = emfreq(3, 1.0 / 3, c, false); }),
            "*WARNING* EM DOES NOT CONVERGE AFTER 200 ITERATIONS\n");
  EXPECT_FALSE(r.converged);
  EXPECT_EQ(r.iterations, 200);
  const double rk = std::pow(151.0 / 153.0, 200);
  EXPECT_NEAR(r.p[2], rk / 8, 1e-12);
}

TEST(Emfreq, UnusedHaplotypesFallToZeroAndFrequenciesSumToOne) {
  // Haplotype 4 occurs in no family; it starts at 1/4 like the others.
  const CfgTable c = cfgs({{{1, 2, 1, 3}, {2, 1, 3, 1}}, {{3, 3, 2, 2}}});
  const EmResult r = emfreq(4, 0.25, c, false);
  EXPECT_EQ(r.p[4], 0.0);
  EXPECT_NEAR(r.p[1] + r.p[2] + r.p[3], 1.0, 1e-15);
}

std::vector<int> keep(const std::vector<double>& w, bool by_rank) {
  DVector v = dvector(1, static_cast<int>(w.size()));
  for (std::size_t j = 0; j < w.size(); ++j) v[j + 1] = w[j];
  const int n = static_cast<int>(w.size());
  return by_rank ? keep_by_rank(v, n) : keep_by_share(v, n);
}

TEST(Keep, ShareExactlyAtTheThresholdIsNotKept) {
  // 1 / 100 is exactly the threshold share.
  EXPECT_EQ(keep({1, 99}, false), (std::vector<int>{2}));
  // 100 equal weights: every share is 1/100, none passes; the rank pass
  // then keeps all 100.
  const std::vector<double> equal(100, 0.25);
  EXPECT_TRUE(keep(equal, false).empty());
  std::vector<int> all = keep(equal, true);
  std::sort(all.begin(), all.end());
  std::vector<int> expect(100);
  for (int j = 0; j < 100; ++j) expect[j] = j + 1;
  EXPECT_EQ(all, expect);
}

TEST(Keep, OneDominantConfigurationKeepsOnlyThoseAboveTheShare) {
  // 150 configurations: share 0.5 at 75, 0.1 at 10, 20 and 130, the other
  // 146 share 0.2 (about 0.00137 each).
  std::vector<double> w(150, 60.0 / 146);
  w[74] = 150;
  w[9] = w[19] = w[129] = 30;
  EXPECT_EQ(keep(w, false), (std::vector<int>{10, 20, 75, 130}));
}

TEST(Keep, ManySmallSharesKeepTheHundredHeaviestHeaviestFirst) {
  // w[j] = 100 + (37 j mod 200), j = 1..200: distinct, every share at most
  // 299 / 39900.  Weight 100 + v sits at j = 173 v mod 200 (173 = 1/37 mod 200).
  std::vector<double> w(200);
  for (int j = 1; j <= 200; ++j) w[j - 1] = 100 + (37 * j) % 200;
  EXPECT_TRUE(keep(w, false).empty());
  std::vector<int> expect;
  for (int v = 199; v >= 100; --v) expect.push_back((173 * v) % 200 == 0 ? 200 : (173 * v) % 200);
  EXPECT_EQ(keep(w, true), expect);
}

TEST(Keepcfg, SingleConfigurationIsAlwaysKept) {
  const CfgTable c = cfgs({{{1, 2, 3, 4}}});
  const DVector tiny = testing::dvec({1e-90, 1e-90, 1e-90, 1e-90});  // weight underflows to 0
  EXPECT_EQ(keepcfg(c, 1, tiny, false), (std::vector<int>{1}));
  const DVector p = testing::dvec({0.25, 0.25, 0.25, 0.25});
  EXPECT_EQ(keepcfg(c, 1, p, false), (std::vector<int>{1}));
}

TEST(Keepcfg, PrunesUnlikelyConfigurations) {
  // Weights 4 p1^2 p2^2 = 0.0576 and p3^4 = 0.0001: share 0.0001/0.0577 is below 0.01.
  const CfgTable c = cfgs({{{3, 3, 3, 3}, {1, 2, 2, 1}}});
  const DVector p = testing::dvec({0.4, 0.3, 0.1});
  EXPECT_EQ(keepcfg(c, 1, p, false), (std::vector<int>{2}));
}

TEST(Haplist, NumbersIdentifiersByFirstAppearance) {
  const std::vector<std::vector<Quad>> kept = {
      {{70, 70, 12, 5}, {12, 70, 5, 9}},
      {{9, 9, 9, 9}},
      {{3, 70, 3, 12}},
  };
  const HapList h = haplist(kept);
  ASSERT_EQ(h.ids.hi(), 5);
  const std::int64_t ids[] = {70, 12, 5, 9, 3};
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(h.ids[k], ids[k - 1]);
  EXPECT_EQ(family_of(h.cfg, 1), (std::vector<Cfg>{{1, 1, 2, 3}, {2, 1, 3, 4}}));
  EXPECT_EQ(family_of(h.cfg, 2), (std::vector<Cfg>{{4, 4, 4, 4}}));
  EXPECT_EQ(family_of(h.cfg, 3), (std::vector<Cfg>{{5, 1, 5, 2}}));
}

BlockConfigs block_configs(const std::vector<std::int64_t>& codes,
                           const std::vector<std::vector<Cfg>>& families) {
  BlockConfigs bc;
  bc.nh = static_cast<int>(codes.size());
  bc.hapcode = lvector(1, bc.nh);
  for (int k = 1; k <= bc.nh; ++k) bc.hapcode[k] = codes[k - 1];
  bc.cfg = cfgs(families);
  return bc;
}

TEST(EstimateBlock, PrunedConfigurationsLeaveTheBlockList) {
  // Haplotype 3 (code 300) is carried only by family 1's first configuration.
  // At 1/3 each its share is 1/81 / 5/81 = 0.2; after the first M-step
  // (p = 0.55, 0.383, 0.067) it is about 1e-4, and it keeps falling.  The
  // block list therefore starts with family 1's second configuration.
  BlockConfigs bc = block_configs(
      {300, 100, 200}, {{{1, 1, 1, 1}, {2, 3, 2, 3}}, {{2, 2, 3, 3}}, {{2, 3, 2, 2}}});
  const BlockKept k = estimate_block(bc);
  ASSERT_EQ(k.list.hi(), 2);
  EXPECT_EQ(k.list[1], 100);
  EXPECT_EQ(k.list[2], 200);
  EXPECT_EQ(family_of(k.cfg, 1), (std::vector<Cfg>{{1, 2, 1, 2}}));
  EXPECT_EQ(family_of(k.cfg, 2), (std::vector<Cfg>{{1, 1, 2, 2}}));
  EXPECT_EQ(family_of(k.cfg, 3), (std::vector<Cfg>{{1, 2, 1, 1}}));
}

// Each family's kept configurations in the block's result are those
// keepcfg keeps under the EM's frequencies, in its order: families of one
// configuration, of a few, and of 120 copies of one configuration (shares
// 1/120, none above the threshold: the rank fallback keeps 100).
TEST(EstimateBlock, KeepsWhatKeepcfgKeepsForEveryFamily) {
  std::uint64_t state = 777;
  auto draw = [&](int n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(n));
  };
  constexpr int H = 40;
  std::vector<std::int64_t> codes;
  for (int k = 1; k <= H; ++k) codes.push_back(1000 + k);
  std::vector<std::vector<Cfg>> fam(60);
  for (std::size_t i = 0; i < fam.size(); ++i) {
    if (i == 7) {
      fam[i].assign(120, Cfg{1, 2, 3, 4});
      continue;
    }
    const int n = draw(2) == 0 ? 1 : 2 + draw(12);
    for (int j = 0; j < n; ++j) fam[i].push_back({1 + draw(H), 1 + draw(H), 1 + draw(H), 1 + draw(H)});
  }
  for (const bool x : {false, true}) {
    SCOPED_TRACE(x ? "X chromosome" : "autosome");
    BlockConfigs bc = block_configs(codes, fam);
    bc.x_chromosome = x;
    const EmResult em = emfreq(H, 1.0 / H, bc.cfg, x);
    const BlockKept k = estimate_block(bc);
    for (int i = 1; i <= static_cast<int>(fam.size()); ++i) {
      std::vector<std::vector<std::int64_t>> want, got;
      for (const int j : keepcfg(bc.cfg, i, em.p, x)) {
        const Cfg& q = fam[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)];
        want.push_back({codes[q[0] - 1], codes[q[1] - 1], codes[q[2] - 1], codes[q[3] - 1]});
      }
      for (const Cfg& q : family_of(k.cfg, i)) got.push_back({k.list[q[0]], k.list[q[1]], k.list[q[2]], k.list[q[3]]});
      EXPECT_EQ(got, want) << "family " << i;
      if (i == 8) {
        EXPECT_EQ(got.size(), 100u);
      }
    }
  }
}

// The EM written out plainly: every family's weights and posterior counts in
// configuration order, each haplotype's count added over the families in
// family order, the log-likelihood in family order; iterations to the same
// stopping rule.
EmResult plain_em(int H, double p0, const std::vector<std::vector<Cfg>>& fam, bool x_chromosome) {
  const int nfam = static_cast<int>(fam.size());
  DVector p = dvector(1, H);
  for (int k = 1; k <= H; ++k) p[k] = p0;
  EmResult r;
  double Lprev = 0.0;
  for (int it = 1; it <= maxiter; ++it) {
    std::vector<double> count(static_cast<std::size_t>(H) + 1, 0.0);
    double L = 0.0;
    for (int i = 0; i < nfam; ++i) {
      std::vector<double> post(static_cast<std::size_t>(H) + 1, 0.0);
      double tot = 0.0;
      for (const Cfg& q : fam[i]) {
        const double w = cfgweight(q[0], q[1], q[2], q[3], p, x_chromosome);
        tot = tot + w;
        post[q[0]] += w;
        if (!x_chromosome) post[q[1]] += w;
        post[q[2]] += w;
        post[q[3]] += w;
      }
      if (tot > 0) {
        L = L + std::log(tot);
        for (int k = 1; k <= H; ++k) count[k] += post[k] / tot;  // +0 where unused
      }
    }
    for (int k = 1; k <= H; ++k) p[k] = (count[k] / nfam) / (x_chromosome ? 3.0 : 4.0);
    r.iterations = it;
    if (std::fabs(L - Lprev) < tol) {
      r.converged = true;
      break;
    }
    Lprev = L;
  }
  r.p = std::move(p);
  return r;
}

// Two designs over 600 haplotypes, some common, most rare: families enough
// for the E-step to be shared by many threads, with uneven lists (1 to 119
// configurations); and families of mostly one configuration, drawn from few
// haplotypes so that one haplotype often appears two, three or four times
// in it (homozygous parents, parents alike), some with three copies of a
// haplotype no other family draws, whose frequency is then its own share.  The EM on 1, 2, 4 and 15
// threads gives the plain EM's bits.
TEST(Emfreq, OnAnyThreadCountTheBitsOfThePlainEm) {
  std::uint64_t state = 12345;
  auto draw = [&](int n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(n));
  };
  constexpr int H = 600;
  struct Design {
    const char* name;
    int nfam;
    bool one_configuration;
  };
  const Design designs[] = {{"uneven lists", 700, false}, {"mostly one configuration", 900, true}};
  const int before = max_threads();
  for (const Design& d : designs) {
    std::vector<std::vector<Cfg>> fam(static_cast<std::size_t>(d.nfam));
    int rare = H;  // haplotypes H, H - 1, ... each held by one family alone
    for (auto& f : fam) {
      if (d.one_configuration && draw(20) == 0) {  // three copies of its own haplotype: shares with rounding
        f.push_back({rare, rare, rare, 1 + draw(3)});
        --rare;
        continue;
      }
      const int n = d.one_configuration ? (draw(5) == 0 ? 2 : 1) : 1 + draw(119);
      for (int j = 0; j < n; ++j) {
        auto hap = [&] {
          if (d.one_configuration) return draw(2) == 0 ? 1 + draw(3) : 1 + draw(H);
          return draw(3) == 0 ? 1 + draw(8) : 1 + draw(H);
        };
        f.push_back({hap(), hap(), hap(), hap()});
      }
    }
    const CfgTable c = cfgs(fam);
    use_threads(15);
    if (!d.one_configuration) {
      ASSERT_GE(family_threads(c), 4);
    }
    for (const bool x : {false, true}) {
      const EmResult want = plain_em(H, 1.0 / H, fam, x);
      ASSERT_GT(want.iterations, 3);
      for (const int threads : {1, 2, 4, 15}) {
        SCOPED_TRACE(std::string(d.name) + ", " + std::to_string(threads) +
                     (x ? " threads, X chromosome" : " threads"));
        use_threads(threads);
        const EmResult got = emfreq(H, 1.0 / H, c, x);
        EXPECT_EQ(got.iterations, want.iterations);
        EXPECT_EQ(got.converged, want.converged);
        int differ = 0;
        for (int k = 1; k <= H; ++k) differ += got.p[k] != want.p[k];
        EXPECT_EQ(differ, 0);
      }
    }
  }
  use_threads(before);
}

}  // namespace
}  // namespace qt
