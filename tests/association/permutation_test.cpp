#include "association/permutation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "association/combined_permutation.h"
#include "association/components.h"
#include "reference/plain_sharing.h"
#include "association/resolved_sample.h"
#include "association/roles.h"
#include "association/sharing.h"
#include "association/test_stage.h"
#include "driver/input.h"

namespace qt {
namespace {

using testing::bits;
using testing::hap;
using testing::RandomDesign;
using testing::ResolvedFamily;
using testing::Spacing;
testing::Installed& I = testing::installed;

// The options with the installed permutations.
PermutationOptions with_permu(PermutationOptions o) {
  o.permu = I.permu;
  return o;
}

Components components_of(const Sample& s) {
  const RoleHaplotypes set = testing::installed_roles(s);
  return family_components(s, set, sharing_scores(set), I.npoint);
}

struct Result {
  std::vector<double> pvalue;
  double overall = 0;
  int rx = 0, ry = 0, rz = 0;
};

template <class Test>
Result run(const Sample& s, Test t) {
  DVector pv = dvector(1, I.nmarker);
  Result r;
  r.overall = t(s, pv);
  for (int p = 1; p <= I.nmarker; ++p) r.pvalue.push_back(pv[p]);
  r.rx = I.random.x;
  r.ry = I.random.y;
  r.rz = I.random.z;
  return r;
}

Result run_fast(const Sample& s) {
  return run(s, [](const Sample& s, DRow pv) { return testing::installed_test(s, pv).overall; });
}

void expect_same(const Result& a, const Result& b, const std::string& label) {
  ASSERT_EQ(a.pvalue.size(), b.pvalue.size()) << label;
  for (std::size_t p = 0; p < a.pvalue.size(); ++p)
    EXPECT_EQ(bits(a.pvalue[p]), bits(b.pvalue[p]))
        << label << ": point " << p + 1 << ": " << a.pvalue[p] << " vs " << b.pvalue[p];
  EXPECT_EQ(bits(a.overall), bits(b.overall)) << label << ": overall " << a.overall << " vs " << b.overall;
  EXPECT_EQ(a.rx, b.rx) << label;
  EXPECT_EQ(a.ry, b.ry) << label;
  EXPECT_EQ(a.rz, b.rz) << label;
}

// The two-marker sample worked out in sharing_test.cpp, with traits 1, -1
// (family 1) and 2 (family 2).  Components: at point 1 zpat = -4, 8 and
// zmat = -4, 0; at point 2 zpat = 0, 4 and zmat = -2, 0.  So S = 0 at point
// 1 and S = 2, Q = 4 + 16 at point 2.  The first eight draws, 0.1527
// 0.1546 0.3117 0.9703 | 0.3456 0.4373 0.7208 0.3138, give the signs
// (+ + + -) and (+ + - +): the first permutation reproduces both observed
// statistics (ties), the second gives -16 / sqrt(2 * 128) = -1 and
// -6 / sqrt(2 * 20), below them.
TEST(SharingTest, HandWorkedTwoFamilies) {
  ResolvedFamily f1{
      hap("00"), hap("11"), hap("01"), hap("00"), {hap("11"), hap("00")}, {hap("01"), hap("00")}, {1, -1}};
  ResolvedFamily f2{hap("10"), hap("11"), hap("10"), hap("10"), {hap("10")}, {hap("10")}, {2}};
  const Sample s = testing::install({f1, f2}, {0, 2}, 2);
  const Components c = components_of(s);
  const double zpat[2][2] = {{-4, 8}, {0, 4}}, zmat[2][2] = {{-4, 0}, {-2, 0}};
  for (int p = 1; p <= 2; ++p) {
    for (int j = 1; j <= 2; ++j) {
      EXPECT_EQ(c.pat(j, p), zpat[p - 1][j - 1]) << "point " << p << " family " << j;
      EXPECT_EQ(c.mat(j, p), zmat[p - 1][j - 1]) << "point " << p << " family " << j;
    }
  }
  const std::vector<double> stat = observed_statistics(c);
  EXPECT_EQ(stat[0], 0.0);
  EXPECT_EQ(stat[1], 2 / std::sqrt(2 * 20.0));
  const Result r = run_fast(s);
  EXPECT_EQ(r.pvalue, (std::vector<double>{0.25, 0.25}));
  EXPECT_EQ(r.overall, 0.25);
  EXPECT_EQ(r.rx, 28625);
  EXPECT_EQ(r.ry, 7937);
  EXPECT_EQ(r.rz, 3221);
}

TEST(SharingTest, EqualCentredTraitsGiveOneHalfEverywhere) {
  const RandomDesign d{20, 1, 3, 12, 2, 3, Spacing::gaps, 21};
  std::vector<ResolvedFamily> fams = testing::random_families(d);
  for (ResolvedFamily& f : fams)
    for (double& v : f.y) v = 1.7;
  Sample s = testing::install(fams, testing::random_positions(d), 40);
  centre_traits(s);
  const Result r = run_fast(s);
  for (double pv : r.pvalue) EXPECT_EQ(pv, 0.5);
  EXPECT_EQ(r.overall, 0.5);
}

TEST(SharingTest, IdenticalHaplotypesOfAParentGiveThatParentNoComponent) {
  const RandomDesign d{15, 1, 3, 14, 2, 2, Spacing::gaps, 22};
  std::vector<ResolvedFamily> fams = testing::random_families(d);
  fams[2].F2 = fams[2].F1;  // family 3's father
  fams[6].M2 = fams[6].M1;  // family 7's mother
  for (ResolvedFamily* f : {&fams[2], &fams[6]}) {
    for (std::size_t k = 0; k < f->y.size(); ++k) {
      f->C1[k] = f->F1;
      f->C2[k] = f->M1;
    }
  }
  const Components c = components_of(testing::install(fams, testing::random_positions(d), 0));
  bool others = false;
  for (int p = 1; p <= I.npoint; ++p) {
    EXPECT_EQ(c.pat(3, p), 0.0) << "point " << p;
    EXPECT_EQ(c.mat(7, p), 0.0) << "point " << p;
    others = others || c.mat(3, p) != 0 || c.pat(7, p) != 0;
  }
  EXPECT_TRUE(others) << "the other parents of these families share differently";
}

TEST(SharingTest, OneFamilyGivesStatisticsOfOneInSize) {
  const RandomDesign d{1, 2, 2, 15, 2, 0, Spacing::gaps, 23};
  const std::vector<double> stat =
      observed_statistics(components_of(testing::install(testing::random_families(d), testing::random_positions(d), 0)));
  int nonzero = 0;
  for (double s : stat) {
    EXPECT_TRUE(s == 1 || s == -1 || s == 0) << s;
    nonzero += s != 0;
  }
  EXPECT_GT(nonzero, 0);
}

TEST(SharingTest, OnePermutationGivesWholeOrHalfPvalues) {
  const RandomDesign d{25, 1, 3, 18, 2, 3, Spacing::gaps, 24};
  const Result r = run_fast(testing::install(testing::random_families(d), testing::random_positions(d), 1));
  for (double pv : r.pvalue) EXPECT_TRUE(pv == 0 || pv == 0.5 || pv == 1) << pv;
  EXPECT_TRUE(r.overall == 0 || r.overall == 0.5 || r.overall == 1) << r.overall;
}

TEST(SharingTest, MatchesThePlainTestBitForBit) {
  struct Case {
    const char* label;
    RandomDesign d;
    int permutations;
  };
  const Case cases[] = {
      {"small", {6, 1, 2, 4, 2, 0, Spacing::regular, 31}, 9},
      {"pool and ties", {30, 1, 3, 21, 2, 3, Spacing::gaps, 32}, 37},
      {"unsorted map, no offspring in some", {20, 0, 3, 10, 3, 2, Spacing::unsorted, 33}, 16},
      {"one family", {1, 3, 3, 9, 2, 0, Spacing::gaps, 34}, 25},
      {"one permutation", {12, 1, 2, 7, 2, 2, Spacing::regular, 35}, 1},
      {"no permutation", {5, 1, 1, 3, 2, 0, Spacing::regular, 36}, 0},
      {"clustered map", {15, 1, 3, 40, 2, 2, Spacing::clustered, 37}, 12},
  };
  for (const Case& c : cases) {
    const auto fams = testing::random_families(c.d);
    const auto pos = testing::random_positions(c.d);
    const Result fast = run_fast(testing::install(fams, pos, c.permutations));
    const Result plain = run(testing::install(fams, pos, c.permutations),
                             [](const Sample& s, DRow pv) { return plain::test(s, I.map(), I.permu, I.random, pv); });
    expect_same(fast, plain, c.label);
  }
}

TEST(SharingTest, SameResultWithOneAndSeveralThreads) {
#ifdef _OPENMP
  const RandomDesign d{80, 1, 3, 30, 2, 4, Spacing::gaps, 41};
  const auto fams = testing::random_families(d);
  const auto pos = testing::random_positions(d);
  const int before = omp_get_max_threads();
  omp_set_num_threads(1);
  const Result one = run_fast(testing::install(fams, pos, 101));
  omp_set_num_threads(6);
  const Result six = run_fast(testing::install(fams, pos, 101));
  omp_set_num_threads(before);
  expect_same(one, six, "1 vs 6 threads");
#else
  GTEST_SKIP() << "built without OpenMP";
#endif
}

// Components set directly, with the permutations run one after the other as
// the statistic is defined: signs drawn family by family, paternal first, and
// each permutation's S and Q added family by family.  Many values repeat, so
// that sign patterns often give the observed statistics again (ties) in sums
// whose rounding depends on the order of the additions (0.1 + 0.2 against
// 0.3, sums that cancel to a few units of roundoff).
struct DirectCase {
  const char* label;
  int families;
  std::vector<std::vector<std::pair<double, double>>> points;  // [p][family % size]: (zpat, zmat)
};

Components direct_components(const DirectCase& d) {
  Components c;
  c.sample = d.families;
  c.npoint = static_cast<int>(d.points.size());
  c.groups = (c.npoint + 3) / 4;
  c.z.assign(static_cast<std::size_t>(c.groups) * c.sample * 8, 0.0);
  for (int p = 1; p <= c.npoint; ++p) {
    const auto& row = d.points[p - 1];
    for (int j = 1; j <= c.sample; ++j) {
      c.z[c.at(j, p)] = row[(j - 1) % row.size()].first;
      c.z[c.at(j, p) + 4] = row[(j - 1) % row.size()].second;
    }
  }
  return c;
}

Result plain_direct(const Components& c, const PermutationOptions& o) {
  const auto side = [&](double t) { return o.two_sided ? std::fabs(t) : t; };
  std::vector<double> stat = observed_statistics(c);
  double maxstat = -1000;
  for (double& t : stat) {
    t = side(t);
    maxstat = std::max(maxstat, t);
  }
  std::vector<double> count(c.npoint, 0);
  double overall = 0;
  int done = 0;
  for (int b = 1; b <= I.permu; ++b) {
    std::vector<double> S(c.npoint, 0), Q(c.npoint, 0);
    for (int j = 1; j <= c.sample; ++j) {
      const double fa = next_uniform(I.random) < 0.5 ? 1 : -1;
      const double mo = next_uniform(I.random) < 0.5 ? 1 : -1;
      for (int p = 1; p <= c.npoint; ++p) {
        const double d = fa * c.pat(j, p) + mo * c.mat(j, p);
        S[p - 1] += d;
        Q[p - 1] += d * d;
      }
    }
    double maxperm = -1000;
    for (int p = 0; p < c.npoint; ++p) {
      const double t = side(Q[p] < 1e-10 ? 0 : S[p] / std::sqrt(c.sample * Q[p]));
      count[p] += t > stat[p] ? 1 : t == stat[p] ? 0.5 : 0;
      maxperm = std::max(maxperm, t);
    }
    overall += maxperm > maxstat ? 1 : maxperm == maxstat ? 0.5 : 0;
    done = b;
    if (o.adaptive > 0 && overall >= o.adaptive) break;
  }
  Result r;
  for (double n : count) r.pvalue.push_back(n / done);
  r.overall = overall / done;
  r.rx = I.random.x;
  r.ry = I.random.y;
  r.rz = I.random.z;
  return r;
}

// Families 1..n with the given components at the listed families, 0 elsewhere.
std::vector<std::pair<double, double>> sparse(int n, std::vector<std::pair<int, std::pair<double, double>>> at) {
  std::vector<std::pair<double, double>> row(n, {0.0, 0.0});
  for (const auto& [j, z] : at) row[j - 1] = z;
  return row;
}

TEST(Permutation, RepeatedComponentsMatchThePlainPassBitForBit) {
  const DirectCase cases[] = {
      {"tenths, 41 families", 41,
       {{{0.1, 0.2}},
        {{0.1, 0.2}, {0.3, -0.1}, {0.7, 0.0}},
        {{0.0, 0.0}},
        {{1.0 / 3, 0.1}, {0.2, 0.0}},
        {{0.1, 0.2}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0},
         {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}},
        // Three families only: family by family ((0.1 + 0) + 0.2) - 0.3 is
        // 2^-54, in pairs (0.1 + 0) + (0.2 - 0.3) is 2^-55; every eighth
        // permutation gives the observed signs back.
        sparse(41, {{1, {0.1, 0.0}}, {3, {0.2, 0.0}}, {4, {-0.3, 0.0}}}),
        {{0.3, 0.3}, {-0.3, 0.6}},
        {{0.1, 0.2}, {-0.3, 0.0}},
        {{0.1, 0.2}, {-0.1, -0.2}, {0.7, -0.4}}}},
      // Every eighth permutation flips the three families of point 2 and
      // gives 0.1 + (0.2 + 0.3) = 0.6 in pairs against 0.6000000000000001 at
      // point 1 family by family: the largest statistic is then open to the
      // tables' rounding although each point's comparison is not.
      {"the largest statistic open", 41,
       {sparse(41, {{1, {0.1, 0.0}}, {3, {0.2, 0.0}}, {4, {0.3, 0.0}}}),
        sparse(41, {{1, {-0.1, 0.0}}, {3, {-0.2, 0.0}}, {4, {-0.3, 0.0}}})}},
      {"mixed scales, 96 families", 96,
       {{{1e-3, 0.1}, {0.2, 1e3}, {0.1, 0.1}},
        {{0.1, 0.2}, {0.2, 0.1}},
        {{0.7, 0.1}},
        {{0.3, 0.0}, {0.0, 0.3}, {0.1, 0.2}, {0.2, 0.1}, {-0.3, 0.0}},
        {{0.1, 0.2}, {-0.3, 0.0}, {0.2, 0.1}}}},
  };
  const PermutationOptions sides[] = {{}, {.two_sided = true}, {.adaptive = 40}, {.two_sided = true, .adaptive = 40}};
  const int before_permu = I.permu;
  for (const DirectCase& d : cases) {
    const Components c = direct_components(d);
    for (const PermutationOptions& o : sides) {
      I.permu = 333;
      I.random.x = 13, I.random.y = 11, I.random.z = 3;
      const Result plain = plain_direct(c, o);
      for (int threads : {1, 4}) {
#ifdef _OPENMP
        const int before = omp_get_max_threads();
        omp_set_num_threads(threads);
#endif
        I.random.x = 13, I.random.y = 11, I.random.z = 3;
        DVector pv = dvector(1, c.npoint);
        Result r;
        r.overall = permutation_test(c, observed_statistics(c), with_permu(o), I.random, pv).overall;
        for (int p = 1; p <= c.npoint; ++p) r.pvalue.push_back(pv[p]);
        r.rx = I.random.x;
        r.ry = I.random.y;
        r.rz = I.random.z;
#ifdef _OPENMP
        omp_set_num_threads(before);
#endif
        expect_same(r, plain,
                    std::string(d.label) + (o.two_sided ? ", two-sided" : "") +
                        (o.adaptive > 0 ? ", stop" : "") + ", threads " + std::to_string(threads));
      }
    }
  }
  I.permu = before_permu;
}

// The combined test of two sets of components on the same sign flips, run
// one permutation after the other as in plain_direct: at each point the
// larger of the sharing statistic (its size two-sided) and the allele
// statistic's size against the same of the observed ones, each statistic
// against its own, and the largest over the points.  Point p's allele
// statistic is the largest size over the allele columns first[p - 1] + 1 ..
// first[p] (one column per point when first is empty).
struct CombinedResult {
  Result combined;
  std::vector<double> sharing_p, allele_p;
  int done = 0;
};

CombinedResult plain_combined_direct(const Components& c, const Components& a, std::vector<int> first,
                                     const PermutationOptions& o) {
  const auto side = [&](double t) { return o.two_sided ? std::fabs(t) : t; };
  if (first.empty())
    for (int p = 0; p <= c.npoint; ++p) first.push_back(p);
  const auto largest = [&](const std::vector<double>& col) {
    std::vector<double> m(c.npoint, -1000);
    for (int p = 0; p < c.npoint; ++p)
      for (int i = first[p]; i < first[p + 1]; ++i) m[p] = std::max(m[p], std::fabs(col[i]));
    return m;
  };
  const std::vector<double> st = observed_statistics(c), at = largest(observed_statistics(a));
  std::vector<double> obs(c.npoint);
  double obsmax = -1000;
  for (int p = 0; p < c.npoint; ++p) {
    obs[p] = std::max(side(st[p]), std::fabs(at[p]));
    obsmax = std::max(obsmax, obs[p]);
  }
  std::vector<double> cc(c.npoint, 0), cs(c.npoint, 0), ca(c.npoint, 0);
  double overall = 0;
  int done = 0;
  const auto stat_of = [&](double S, double Q) { return Q < 1e-10 ? 0 : S / std::sqrt(c.sample * Q); };
  for (int b = 1; b <= I.permu; ++b) {
    std::vector<double> S(c.npoint, 0), Q(c.npoint, 0), SA(a.npoint, 0), QA(a.npoint, 0);
    for (int j = 1; j <= c.sample; ++j) {
      const double fa = next_uniform(I.random) < 0.5 ? 1 : -1;
      const double mo = next_uniform(I.random) < 0.5 ? 1 : -1;
      for (int p = 1; p <= c.npoint; ++p) {
        const double d = fa * c.pat(j, p) + mo * c.mat(j, p);
        S[p - 1] += d;
        Q[p - 1] += d * d;
      }
      for (int i = 1; i <= a.npoint; ++i) {
        const double e = fa * a.pat(j, i) + mo * a.mat(j, i);
        SA[i - 1] += e;
        QA[i - 1] += e * e;
      }
    }
    std::vector<double> col(a.npoint);
    for (int i = 0; i < a.npoint; ++i) col[i] = stat_of(SA[i], QA[i]);
    const std::vector<double> al = largest(col);
    double top = -1000;
    for (int p = 0; p < c.npoint; ++p) {
      const double t = side(stat_of(S[p], Q[p])), u = al[p], v = std::max(t, u);
      cc[p] += v > obs[p] ? 1 : v == obs[p] ? 0.5 : 0;
      cs[p] += t > side(st[p]) ? 1 : t == side(st[p]) ? 0.5 : 0;
      ca[p] += u > at[p] ? 1 : u == at[p] ? 0.5 : 0;
      top = std::max(top, v);
    }
    overall += top > obsmax ? 1 : top == obsmax ? 0.5 : 0;
    done = b;
    if (o.adaptive > 0 && overall >= o.adaptive) break;
  }
  CombinedResult r;
  for (int p = 0; p < c.npoint; ++p) {
    r.combined.pvalue.push_back(cc[p] / done);
    r.sharing_p.push_back(cs[p] / done);
    r.allele_p.push_back(ca[p] / done);
  }
  r.combined.overall = overall / done;
  r.combined.rx = I.random.x;
  r.combined.ry = I.random.y;
  r.combined.rz = I.random.z;
  r.done = done;
  return r;
}

// Sums whose rounding depends on the order of the additions in both
// statistics, the allele components the same as the sharing ones (every
// point's two values tie), a largest value open to the tables' rounding,
// and mixed scales; markers of several allele columns, whose largest may be
// open to the tables' rounding or tie between columns, and whose columns
// straddle groups of four.
TEST(CombinedPermutation, RepeatedComponentsMatchThePlainPassBitForBit) {
  struct Case {
    DirectCase sharing, allele;
    std::vector<int> first;  // the points' allele columns; empty: one each
  };
  const auto three = [](double a, double b, double c) {
    return sparse(41, {{1, {a, 0.0}}, {3, {b, 0.0}}, {4, {c, 0.0}}});
  };
  const Case cases[] = {
      {{"tenths, 41 families", 41, {{{0.1, 0.2}}, three(0.1, 0.2, -0.3), {{0.3, 0.3}, {-0.3, 0.6}}, three(0.1, 0.2, 0.3)}},
       {"", 41, {three(0.1, 0.2, -0.3), {{0.1, 0.2}}, {{0.0, 0.0}}, three(-0.1, -0.2, -0.3)}}, {}},
      {{"the allele components the sharing ones", 41, {three(0.1, 0.2, 0.3), three(-0.1, -0.2, -0.3), {{0.1, 0.2}}}},
       {"", 41, {three(0.1, 0.2, 0.3), three(-0.1, -0.2, -0.3), {{0.1, 0.2}}}}, {}},
      // As in "the largest statistic open" above: point 2's value is far
      // from its own observed one, and open against point 1's, the largest.
      {{"the largest value open", 41, {three(0.1, 0.2, 0.3), three(-0.1, -0.2, -0.3)}},
       {"", 41, {{{0.0, 0.0}}, {{0.0, 0.0}}}}, {}},
      {{"mixed scales, 96 families", 96,
        {{{1e-3, 0.1}, {0.2, 1e3}, {0.1, 0.1}}, {{0.1, 0.2}, {0.2, 0.1}}, {{0.7, 0.1}},
         {{0.3, 0.0}, {0.0, 0.3}, {0.1, 0.2}, {0.2, 0.1}, {-0.3, 0.0}}, {{0.1, 0.2}, {-0.3, 0.0}, {0.2, 0.1}}}},
       {"", 96,
        {{{0.5, -0.5}, {0.25, 0.0}}, {{1e-3, 0.1}, {0.2, 1e3}}, {{0.1, 0.2}, {-0.3, 0.0}, {0.2, 0.1}}, {{0.7, 0.1}},
         {{0.0, 0.0}}}}, {}},
      {{"several allele columns per point", 41, {three(0.1, 0.2, 0.3), {{0.1, 0.2}}, three(-0.1, -0.2, -0.3)}},
       {"", 41,
        {three(0.1, 0.2, -0.3), {{0.0, 0.0}}, {{0.1, 0.2}}, three(0.1, 0.2, 0.3), three(-0.1, -0.2, -0.3),
         {{0.3, 0.3}, {-0.3, 0.6}}, three(0.1, 0.2, -0.3)}},
       {0, 2, 5, 7}},
  };
  const PermutationOptions sides[] = {{}, {.two_sided = true}, {.adaptive = 40}, {.two_sided = true, .adaptive = 40}};
  const int before_permu = I.permu;
  for (const Case& k : cases) {
    const Components c = direct_components(k.sharing), a = direct_components(k.allele);
    std::vector<int> first = k.first;
    if (first.empty())
      for (int p = 0; p <= c.npoint; ++p) first.push_back(p);
    for (const PermutationOptions& o : sides) {
      const std::string label =
          std::string(k.sharing.label) + (o.two_sided ? ", two-sided" : "") + (o.adaptive > 0 ? ", stop" : "");
      I.permu = 333;
      I.random.x = 13, I.random.y = 11, I.random.z = 3;
      const CombinedResult plain = plain_combined_direct(c, a, k.first, o);
      for (int threads : {1, 4}) {
#ifdef _OPENMP
        const int before = omp_get_max_threads();
        omp_set_num_threads(threads);
#endif
        I.random.x = 13, I.random.y = 11, I.random.z = 3;
        DVector pv = dvector(1, c.npoint);
        MarkerPValues own;
        const PermutationOutcome out =
            combined_permutation_test(c, a, first, observed_statistics(c), observed_statistics(a),
                                      with_permu(o), I.random, pv, own);
        Result r;
        r.overall = out.overall;
        for (int p = 1; p <= c.npoint; ++p) r.pvalue.push_back(pv[p]);
        r.rx = I.random.x;
        r.ry = I.random.y;
        r.rz = I.random.z;
#ifdef _OPENMP
        omp_set_num_threads(before);
#endif
        const std::string at = label + ", threads " + std::to_string(threads);
        expect_same(r, plain.combined, at);
        EXPECT_EQ(out.done, plain.done) << at;
        for (int p = 0; p < c.npoint; ++p) {
          EXPECT_EQ(bits(own.sharing[p]), bits(plain.sharing_p[p])) << at << ": sharing p at point " << p + 1;
          EXPECT_EQ(bits(own.allele[p]), bits(plain.allele_p[p])) << at << ": allele p at point " << p + 1;
        }
      }
    }
  }
  I.permu = before_permu;
}

// The tabled kernels share a pass over their tables among up to four
// blocks of 64 permutations (a fixed run where each thread gets 16 passes or
// more, and the sequential stop's waves), and the last block of a run may
// end within a group of eight.  Both tests against the plain
// pass at family counts from the tables' threshold up (odd ones leave a pair
// of one family), five points (a group of four and one of one), one and
// three threads, fixed runs that fill passes of one to four blocks, and
// stops that fall within a pass; the sparse point cancels to a few units of
// roundoff, so the tables leave its comparisons open and the fallback runs.
TEST(Permutation, PassesOfSeveralBlocksMatchThePlainPass) {
  struct Case {
    int families, permutations, threads;
    PermutationOptions options;
  };
  const Case cases[] = {
      {16, 4130, 1, {}},
      {17, 4130, 1, {.two_sided = true}},
      {19, 6200, 3, {}},
      {16, 2100, 1, {}},
      {17, 3100, 1, {}},
      {16, 1000, 1, {}},
      {17, 5, 1, {}},
      {19, 1000, 1, {.adaptive = 200}},
      {17, 1000, 1, {.two_sided = true, .adaptive = 150}},
      {16, 1000, 3, {.adaptive = 150}},
  };
  const int before_permu = I.permu;
  for (const Case& k : cases) {
    const int n = k.families;
    const DirectCase sharing{"", n,
                             {{{0.1, 0.2}, {0.3, -0.1}, {0.7, 0.0}},
                              sparse(n, {{1, {0.1, 0.0}}, {3, {0.2, 0.0}}, {4, {-0.3, 0.0}}}),
                              {{0.3, 0.3}, {-0.3, 0.6}},
                              {{1e-3, 0.1}, {0.2, 1e3}, {0.1, 0.1}},
                              {{0.1, 0.2}, {-0.1, -0.2}, {0.7, -0.4}}}};
    const DirectCase allele{"", n,
                            {{{0.5, -0.5}, {0.25, 0.0}},
                             {{0.1, 0.2}},
                             sparse(n, {{1, {0.1, 0.0}}, {3, {0.2, 0.0}}, {4, {0.3, 0.0}}}),
                             {{0.0, 0.0}},
                             {{0.1, 0.2}, {-0.3, 0.0}, {0.2, 0.1}}}};
    const Components c = direct_components(sharing), a = direct_components(allele);
    std::vector<int> first;
    for (int p = 0; p <= c.npoint; ++p) first.push_back(p);
    const std::string label = std::to_string(n) + " families, " + std::to_string(k.permutations) +
                              " permutations, threads " + std::to_string(k.threads) +
                              (k.options.two_sided ? ", two-sided" : "") + (k.options.adaptive > 0 ? ", stop" : "");
    I.permu = k.permutations;
    I.random.x = 13, I.random.y = 11, I.random.z = 3;
    const Result plain = plain_direct(c, k.options);
    I.random.x = 13, I.random.y = 11, I.random.z = 3;
    const CombinedResult plain_both = plain_combined_direct(c, a, {}, k.options);
#ifdef _OPENMP
    const int before = omp_get_max_threads();
    omp_set_num_threads(k.threads);
#endif
    I.random.x = 13, I.random.y = 11, I.random.z = 3;
    DVector pv = dvector(1, c.npoint);
    Result r;
    r.overall = permutation_test(c, observed_statistics(c), with_permu(k.options), I.random, pv).overall;
    for (int p = 1; p <= c.npoint; ++p) r.pvalue.push_back(pv[p]);
    r.rx = I.random.x, r.ry = I.random.y, r.rz = I.random.z;
    expect_same(r, plain, "sharing, " + label);
    I.random.x = 13, I.random.y = 11, I.random.z = 3;
    MarkerPValues own;
    const PermutationOutcome out = combined_permutation_test(c, a, first, observed_statistics(c),
                                                             observed_statistics(a), with_permu(k.options), I.random,
                                                             pv, own);
    Result rc;
    rc.overall = out.overall;
    for (int p = 1; p <= c.npoint; ++p) rc.pvalue.push_back(pv[p]);
    rc.rx = I.random.x, rc.ry = I.random.y, rc.rz = I.random.z;
#ifdef _OPENMP
    omp_set_num_threads(before);
#endif
    expect_same(rc, plain_both.combined, "combined, " + label);
    EXPECT_EQ(out.done, plain_both.done) << label;
    for (int p = 0; p < c.npoint; ++p) {
      EXPECT_EQ(bits(own.sharing[p]), bits(plain_both.sharing_p[p])) << label << ": sharing p at point " << p + 1;
      EXPECT_EQ(bits(own.allele[p]), bits(plain_both.allele_p[p])) << label << ": allele p at point " << p + 1;
    }
  }
  I.permu = before_permu;
}

// Rounding a permutation count up to whole blocks must not overflow near the
// largest int (2147483585 + 63 would).
TEST(Permutation, BlockCountsNearTheLargestInt) {
  struct Case {
    int count, size, blocks;
  };
  for (const Case c : {Case{0, 4, 0}, Case{1, 64, 1}, Case{128, 64, 2}, Case{129, 64, 3},
                       Case{2147483585, 64, 33554432}, Case{2147483647, 64, 33554432},
                       Case{2147483647, 4, 536870912}}) {
    EXPECT_EQ(blocks_of(c.count, c.size), c.blocks) << c.count << " in blocks of " << c.size;
  }
}

}  // namespace
}  // namespace qt
