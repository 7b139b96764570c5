#include "association/sharing_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "association/components.h"
#include "association/permutation.h"
#include "reference/plain_sharing.h"
#include "association/resolved_sample.h"
#include "association/roles.h"
#include "association/sharing.h"
#include "association/sharing_certified.h"

namespace qt {
namespace {

using testing::bits;
using testing::RandomDesign;
using testing::ResolvedFamily;
using testing::Spacing;
testing::Installed& I = testing::installed;

// The options with the installed permutations.
PermutationOptions with_permu(PermutationOptions o) {
  o.permu = I.permu;
  return o;
}

struct Outcome {
  std::vector<double> pvalue;
  double overall = 0;
  int rx = 0, ry = 0, rz = 0;
};

template <class Test>
Outcome run(Test t) {
  DVector pv = dvector(1, I.nmarker);
  Outcome o;
  o.overall = t(pv);
  for (int p = 1; p <= I.nmarker; ++p) o.pvalue.push_back(pv[p]);
  o.rx = I.random.x;
  o.ry = I.random.y;
  o.rz = I.random.z;
  return o;
}

void expect_same(const Outcome& a, const Outcome& b, const std::string& label) {
  ASSERT_EQ(a.pvalue.size(), b.pvalue.size()) << label;
  for (std::size_t p = 0; p < a.pvalue.size(); ++p)
    EXPECT_EQ(bits(a.pvalue[p]), bits(b.pvalue[p]))
        << label << ": point " << p + 1 << ": " << a.pvalue[p] << " vs " << b.pvalue[p];
  EXPECT_EQ(bits(a.overall), bits(b.overall)) << label << ": overall " << a.overall << " vs " << b.overall;
  EXPECT_EQ(a.rx, b.rx) << label;
  EXPECT_EQ(a.ry, b.ry) << label;
  EXPECT_EQ(a.rz, b.rz) << label;
}

// The certified p-values and the plain step-by-step test on the same sample.
CertifiedRun expect_plain_pvalues(const std::vector<ResolvedFamily>& fams, const std::vector<double>& pos,
                                  int permutations, const std::string& label) {
  CertifiedRun how;
  const Sample s = testing::install(fams, pos, permutations);
  const RoleHaplotypes set = testing::installed_roles(s);
  const Outcome swept = run([&](DRow pv) { return certified_test(s, set, with_permu({}), I.random, pv, &how).overall; });
  const Sample again = testing::install(fams, pos, permutations);
  const Outcome plain = run([&](DRow pv) { return plain::test(again, I.map(), I.permu, I.random, pv); });
  expect_same(swept, plain, label);
  return how;
}

// Scores where the step-by-step sums stay exact are that kernel's bit for
// bit; elsewhere they lie within the stated bound of it.  Integer positions
// keep the sums exact; positions in bp / 100000 have a grid far finer than
// the map, so that the sums pass 2^53 grid units.
TEST(SweptScores, StepByStepBitsWhereExactWithinTheBoundElsewhere) {
  struct Case {
    const char* label;
    RandomDesign d;
    bool all_exact;
  };
  const Case cases[] = {
      {"one marker", {3, 1, 2, 1, 2, 0, Spacing::regular, 1}, true},
      {"one family", {1, 1, 3, 11, 2, 1, Spacing::gaps, 2}, false},
      {"regular map", {9, 1, 3, 5, 2, 0, Spacing::regular, 3}, true},
      {"shared pool, ties in the map", {40, 1, 3, 23, 2, 3, Spacing::gaps, 4}, false},
      {"three alleles, unsorted map", {25, 1, 4, 17, 3, 0, Spacing::unsorted, 5}, false},
      {"long runs, regular map", {30, 2, 2, 64, 2, 2, Spacing::regular, 6}, true},
      {"families without offspring", {30, 0, 2, 9, 2, 2, Spacing::regular, 7}, true},
      {"four alleles", {13, 1, 2, 8, 4, 0, Spacing::gaps, 8}, false},
      {"all families alike", {12, 1, 3, 19, 2, 1, Spacing::gaps, 9}, false},
      {"many distinct haplotypes", {70, 1, 3, 37, 2, 0, Spacing::regular, 10}, true},
      {"many points in one interval", {20, 1, 2, 45, 2, 2, Spacing::clustered, 12}, true},
  };
  for (const Case& c : cases) {
    const RoleHaplotypes set =
        testing::installed_roles(testing::install(testing::random_families(c.d), testing::random_positions(c.d), 0));
    const SweptScores sw = swept_scores(set);
    ASSERT_TRUE(sw.usable) << c.label;
    const std::vector<double> step = sharing_scores(set);
    int exact = 0, bad = 0;
    for (int p = 1; p <= I.npoint; ++p) {
      exact += sw.exact[p - 1];
      for (int d = 0; d < set.count; ++d) {
        const std::size_t i = static_cast<std::size_t>(p - 1) * set.count + d;
        const bool ok = sw.exact[p - 1] ? bits(sw.score[i]) == bits(step[i])
                                        : std::fabs(sw.score[i] - step[i]) <= sw.error(p, sw.score[i]);
        if (!ok && ++bad <= 5)
          ADD_FAILURE() << c.label << ": point " << p << " haplotype " << d << ": swept " << sw.score[i]
                        << ", step by step " << step[i] << (sw.exact[p - 1] ? " (exact)" : "");
      }
    }
    EXPECT_EQ(exact == I.npoint, c.all_exact) << c.label << ": " << exact << " of " << I.npoint << " exact";
  }
}

// The step-by-step kernel's scores through the sweeps' orders, bit for bit,
// at every point and at a few: lengths of either sign on unsorted maps,
// several points in one interval, points before the first marker and on the
// last, positions off the integer grid, families without offspring.
TEST(StepwiseScores, TheKernelsBitsAtTheGivenPoints) {
  struct Case {
    const char* label;
    RandomDesign d;
    std::vector<double> pos;  // empty: the design's own
  };
  const Case cases[] = {
      {"one marker", {3, 1, 2, 1, 2, 0, Spacing::regular, 71}, {}},
      {"one family, fine grid", {1, 2, 2, 11, 2, 0, Spacing::gaps, 72}, {}},
      {"shared pool, ties in the map", {40, 1, 3, 23, 2, 3, Spacing::gaps, 73}, {}},
      {"three alleles, unsorted map", {25, 1, 4, 17, 3, 0, Spacing::unsorted, 74}, {}},
      {"long runs", {30, 2, 2, 64, 2, 2, Spacing::regular, 75}, {}},
      {"families without offspring", {30, 0, 2, 9, 2, 2, Spacing::gaps, 76}, {}},
      {"four alleles, many haplotypes", {70, 1, 3, 37, 4, 0, Spacing::gaps, 77}, {}},
      {"many points in one interval", {20, 1, 2, 45, 2, 2, Spacing::clustered, 78}, {}},
      {"off the grid, -0", {15, 1, 2, 6, 2, 2, Spacing::regular, 79}, {-0.0, 1e-300, 1, 2, 3, 4}},
      {"near 2^50", {20, 1, 2, 5, 2, 2, Spacing::regular, 80}, {0, 0x1p50, 0x1p50 + 3, 0x1p50 + 6, 0x1p50 + 9}},
  };
  for (const Case& c : cases) {
    const auto pos = c.pos.empty() ? testing::random_positions(c.d) : c.pos;
    const RoleHaplotypes set = testing::installed_roles(testing::install(testing::random_families(c.d), pos, 0));
    const std::vector<double> step = sharing_scores(set);
    std::vector<int> every, few;
    for (int p = 1; p <= I.npoint; ++p) every.push_back(p);
    for (int p : {1, I.npoint / 2 + 1, I.npoint})
      if (few.empty() || few.back() < p) few.push_back(p);
    for (const auto* points : {&every, &few}) {
      std::vector<double> got(step.size(), -1.0);
      stepwise_scores_at(set, *points, got);
      int bad = 0;
      for (int p : *points)
        for (int d = 0; d < set.count; ++d) {
          const std::size_t i = static_cast<std::size_t>(p - 1) * set.count + d;
          if (bits(got[i]) != bits(step[i]) && ++bad <= 5)
            ADD_FAILURE() << c.label << ": point " << p << " haplotype " << d << ": " << got[i] << " vs "
                          << step[i];
        }
      for (std::size_t i = 0; i < got.size(); ++i) {
        const int p = static_cast<int>(i / std::max(set.count, 1)) + 1;
        if (std::find(points->begin(), points->end(), p) == points->end()) {
          ASSERT_EQ(got[i], -1.0) << c.label << ": point " << p << " written";
        }
      }
    }
  }
}

// Integer positions near 2^50: the step-by-step sums round although the grid
// is 1, and the shared lengths themselves round in the subtraction.
TEST(SweptScores, CoarseGridPastExactAddition) {
  const RandomDesign d{20, 1, 2, 12, 2, 2, Spacing::regular, 13};
  std::vector<double> pos(d.markers);
  for (int m = 0; m < d.markers; ++m) pos[m] = m == 0 ? 0 : std::ldexp(1.0, 50) + 3 * m;
  const auto fams = testing::random_families(d);
  const RoleHaplotypes set = testing::installed_roles(testing::install(fams, pos, 0));
  const SweptScores sw = swept_scores(set);
  ASSERT_TRUE(sw.usable);
  const std::vector<double> step = sharing_scores(set);
  int exact = 0;
  for (int p = 1; p <= I.npoint; ++p) {
    exact += sw.exact[p - 1];
    for (int h = 0; h < set.count; ++h) {
      const std::size_t i = static_cast<std::size_t>(p - 1) * set.count + h;
      EXPECT_LE(std::fabs(sw.score[i] - step[i]), sw.error(p, sw.score[i])) << "point " << p;
    }
  }
  EXPECT_LT(exact, I.npoint);
  expect_plain_pvalues(fams, pos, 64, "coarse grid");
}

// Stretches of the sweeps in parallel: 80 markers make five stretches.
TEST(SweptScores, SameWithOneAndSeveralThreads) {
#ifdef _OPENMP
  const RandomDesign d{60, 1, 3, 80, 3, 3, Spacing::gaps, 14};
  const RoleHaplotypes set =
      testing::installed_roles(testing::install(testing::random_families(d), testing::random_positions(d), 0));
  const int before = omp_get_max_threads();
  omp_set_num_threads(1);
  const SweptScores one = swept_scores(set);
  omp_set_num_threads(5);
  const SweptScores five = swept_scores(set);
  omp_set_num_threads(before);
  ASSERT_EQ(one.score.size(), five.score.size());
  for (std::size_t i = 0; i < one.score.size(); ++i) ASSERT_EQ(bits(one.score[i]), bits(five.score[i])) << i;
  EXPECT_EQ(one.exact, five.exact);
  const std::vector<double> step = sharing_scores(set);
  for (int p = 1; p <= I.npoint; ++p)
    for (int h = 0; h < set.count; ++h) {
      const std::size_t i = static_cast<std::size_t>(p - 1) * set.count + h;
      ASSERT_LE(std::fabs(five.score[i] - step[i]), five.error(p, five.score[i])) << "point " << p;
    }
#else
  GTEST_SKIP() << "built without OpenMP";
#endif
}

TEST(CertifiedPvalues, MatchThePlainTestBitForBit) {
  struct Case {
    const char* label;
    RandomDesign d;
    int permutations;
  };
  const Case cases[] = {
      {"exact sums", {25, 1, 3, 20, 2, 3, Spacing::regular, 51}, 40},
      {"fine grid", {60, 1, 3, 30, 2, 3, Spacing::gaps, 52}, 200},
      {"fine grid, many haplotypes", {90, 1, 2, 25, 2, 0, Spacing::gaps, 53}, 100},
      {"unsorted map, no offspring in some", {30, 0, 3, 14, 3, 2, Spacing::unsorted, 54}, 60},
      {"clustered map", {25, 1, 3, 30, 2, 2, Spacing::clustered, 55}, 50},
      {"three alleles, fine grid", {40, 2, 3, 16, 3, 4, Spacing::gaps, 56}, 80},
  };
  for (const Case& c : cases) {
    const CertifiedRun how = expect_plain_pvalues(testing::random_families(c.d), testing::random_positions(c.d),
                                                  c.permutations, c.label);
    EXPECT_TRUE(how.swept) << c.label;
  }
}

// One family: every statistic is +1, -1 or 0, so permutations tie with the
// observed statistic half of the time.  On a fine grid the swept scores are
// not the step-by-step ones, no interval can certify a tie, and the points
// are recomputed step by step.
TEST(CertifiedPvalues, TiesOnAFineGridFallBackToTheStepByStepOrder) {
  const RandomDesign d{1, 2, 2, 9, 2, 0, Spacing::gaps, 61};
  const CertifiedRun how =
      expect_plain_pvalues(testing::random_families(d), testing::random_positions(d), 30, "one family");
  EXPECT_TRUE(how.swept);
  EXPECT_LT(how.exact_points, d.markers);
  EXPECT_GT(how.recomputed, 0);
  EXPECT_GT(how.rounds, 1);
}

// The same sample with a two-sided comparison and with the sequential stop:
// sizes tie as often, and an undecided maximum leaves the stop open, so the
// test is run again after the recomputation.  Against the permutation test
// on the step-by-step kernel's scores.
TEST(CertifiedPvalues, TwoSidedAndSequentialStopFallBackToo) {
  const RandomDesign d{1, 2, 2, 9, 2, 0, Spacing::gaps, 61};
  const auto fams = testing::random_families(d);
  const auto pos = testing::random_positions(d);
  const PermutationOptions cases[] = {{.two_sided = true}, {.adaptive = 3}, {.two_sided = true, .adaptive = 4}};
  for (const PermutationOptions& o : cases) {
    const std::string label =
        std::string(o.two_sided ? "two-sided" : "one-sided") + ", H " + std::to_string(o.adaptive);
    CertifiedRun how;
    PermutationOutcome swept, step;
    const Sample s = testing::install(fams, pos, 60);
    const Outcome a = run([&](DRow pv) {
      swept = certified_test(s, testing::installed_roles(s), with_permu(o), I.random, pv, &how);
      return swept.overall;
    });
    const Sample again = testing::install(fams, pos, 60);
    const Outcome b = run([&](DRow pv) {
      const RoleHaplotypes set = testing::installed_roles(again);
      const Components c = family_components(again, set, sharing_scores(set), I.npoint);
      step = permutation_test(c, observed_statistics(c), with_permu(o), I.random, pv);
      return step.overall;
    });
    expect_same(a, b, label);
    EXPECT_EQ(swept.done, step.done) << label;
    if (o.adaptive > 0) {
      EXPECT_LT(step.done, 60) << label << ": the stop comes early";
    }
    EXPECT_GT(how.recomputed, 0) << label;
  }
}

// Positions that no 120-bit grid holds (1e-300 next to 1), and a position of
// -0: every score is added step by step.
TEST(CertifiedPvalues, PositionsOffTheGridUseTheStepByStepOrderThroughout) {
  const RandomDesign d{15, 1, 2, 6, 2, 2, Spacing::regular, 62};
  const auto fams = testing::random_families(d);
  const std::vector<std::vector<double>> maps = {{0, 1e-300, 1, 2, 3, 4}, {-0.0, 1, 2, 3, 4, 5}};
  for (const auto& pos : maps) {
    EXPECT_FALSE(swept_scores(testing::installed_roles(testing::install(fams, pos, 0))).usable);
    const CertifiedRun how = expect_plain_pvalues(fams, pos, 20, "off the grid");
    EXPECT_FALSE(how.swept);
  }
}

}  // namespace
}  // namespace qt
