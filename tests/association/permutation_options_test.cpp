// The two-sided comparison and the sequential stop of the permutation test,
// against a plain pass over the permutations in order and against samples
// worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "association/components.h"
#include "association/permutation.h"
#include "association/uniform_stream.h"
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

struct Result {
  std::vector<double> pvalue;
  double overall = 0;
  int done = 0;
  int rx = 0, ry = 0, rz = 0;
};

Result run_test(const Sample& s, const PermutationOptions& options) {
  DVector pv = dvector(1, I.nmarker);
  const PermutationOutcome o = testing::installed_test(s, pv, options);
  Result r;
  for (int p = 1; p <= I.nmarker; ++p) r.pvalue.push_back(pv[p]);
  r.overall = o.overall;
  r.done = o.done;
  r.rx = I.random.x;
  r.ry = I.random.y;
  r.rz = I.random.z;
  return r;
}

// The permutations one after the other, as the statistic is defined: both
// signs of every family drawn in family order, each permutation compared
// with the observed statistics (or their sizes) at once, the overall tally
// checked after every permutation.
Result plain_permutations(const Sample& s, const PermutationOptions& options) {
  const RoleHaplotypes set = testing::installed_roles(s);
  const Components c = family_components(s, set, sharing_scores(set), I.npoint);
  const int sample = s.families;
  std::vector<double> stat = observed_statistics(c);
  const auto side = [&](double t) { return options.two_sided ? std::fabs(t) : t; };
  // With a core, only its points are tested.
  const int first = options.core_first > 0 ? options.core_first : 1;
  const int last = options.core_first > 0 ? options.core_last : I.npoint;
  const auto tested = [&](int p) { return p + 1 >= first && p + 1 <= last; };
  double maxstat = -1000;
  for (int p = 0; p < I.npoint; ++p) {
    stat[p] = side(stat[p]);
    if (tested(p) && stat[p] > maxstat) maxstat = stat[p];
  }
  std::vector<double> count(I.npoint, 0);
  double overall = 0;
  Result r;
  for (int b = 1; b <= I.permu; ++b) {
    std::vector<double> S(I.npoint, 0), Q(I.npoint, 0);
    for (int j = 1; j <= sample; ++j) {
      const double fa = next_uniform(I.random) < 0.5 ? 1 : -1;
      const double mo = next_uniform(I.random) < 0.5 ? 1 : -1;
      for (int p = 1; p <= I.npoint; ++p) {
        const double d = fa * c.pat(j, p) + mo * c.mat(j, p);
        S[p - 1] += d;
        Q[p - 1] += d * d;
      }
    }
    double maxperm = -1000;
    for (int p = 0; p < I.npoint; ++p) {
      const double t = side(Q[p] < 1e-10 ? 0 : S[p] / std::sqrt(sample * Q[p]));
      count[p] += t > stat[p] ? 1 : t == stat[p] ? 0.5 : 0;
      if (tested(p) && t > maxperm) maxperm = t;
    }
    overall += maxperm > maxstat ? 1 : maxperm == maxstat ? 0.5 : 0;
    r.done = b;
    if (options.adaptive > 0 && overall >= options.adaptive) break;
  }
  for (int p = 0; p < I.npoint; ++p) r.pvalue.push_back(tested(p) ? count[p] / r.done : std::nan(""));
  r.overall = overall / r.done;
  r.rx = I.random.x;
  r.ry = I.random.y;
  r.rz = I.random.z;
  return r;
}

void expect_same(const Result& a, const Result& b, const std::string& label) {
  ASSERT_EQ(a.pvalue.size(), b.pvalue.size()) << label;
  for (std::size_t p = 0; p < a.pvalue.size(); ++p)
    EXPECT_EQ(bits(a.pvalue[p]), bits(b.pvalue[p]))
        << label << ": point " << p + 1 << ": " << a.pvalue[p] << " vs " << b.pvalue[p];
  EXPECT_EQ(bits(a.overall), bits(b.overall)) << label << ": overall " << a.overall << " vs " << b.overall;
  EXPECT_EQ(a.done, b.done) << label;
  EXPECT_EQ(a.rx, b.rx) << label;
  EXPECT_EQ(a.ry, b.ry) << label;
  EXPECT_EQ(a.rz, b.rz) << label;
}

// The generator states after `draws` draws from the seeds, one at a time.
UniformStream states_after(int draws) {
  I.random.x = 13;
  I.random.y = 11;
  I.random.z = 3;
  for (int i = 0; i < draws; ++i) next_uniform(I.random);
  return {I.random.x, I.random.y, I.random.z};
}

// The two-family sample of SharingTest.HandWorkedTwoFamilies: observed
// statistics 0 and 2 / sqrt(40) = 0.316; the first permutation gives them
// back (ties at both points and overall), the second gives -1 and
// -6 / sqrt(40) = -0.949.
Sample install_two_families(int permutations) {
  ResolvedFamily f1{
      hap("00"), hap("11"), hap("01"), hap("00"), {hap("11"), hap("00")}, {hap("01"), hap("00")}, {1, -1}};
  ResolvedFamily f2{hap("10"), hap("11"), hap("10"), hap("10"), {hap("10")}, {hap("10")}, {2}};
  return testing::install({f1, f2}, {0, 2}, permutations);
}

// Two-sided, the sizes 1 and 0.949 of the second permutation exceed 0 and
// 0.316: each p-value is (1/2 + 1) / 2, where the one-sided ones are 1/4.
//
// The stop with H = 1 of 10 permutations: the tie of the first permutation
// brings the tally to 1/2, the larger size of the second to 3/2, which
// reaches 1.  So the run stops after 2 permutations with the p-values of
// those two (3/2 over 2) and the generator after their 8 draws.  The overall
// p-value is the tally over the permutations done, 3/4 here, not H / 2: a
// stop that follows a tie counts the tie as the full run would.
TEST(PermutationOptionsTest, TwoSidedAndItsStopHandWorkedTwoFamilies) {
  struct Case {
    const char* label;
    int permutations;
    PermutationOptions options;
  };
  const Case cases[] = {
      {"two-sided", 2, {.two_sided = true}},
      {"two-sided, stop at H = 1 of 10", 10, {.two_sided = true, .adaptive = 1}},
  };
  for (const Case& c : cases) {
    const Result r = run_test(install_two_families(c.permutations), c.options);
    EXPECT_EQ(r.pvalue, (std::vector<double>{0.75, 0.75})) << c.label;
    EXPECT_EQ(r.overall, 0.75) << c.label;
    EXPECT_EQ(r.done, 2) << c.label;
    EXPECT_EQ(r.rx, 28625) << c.label;
    EXPECT_EQ(r.ry, 7937) << c.label;
    EXPECT_EQ(r.rz, 3221) << c.label;
  }
  // One-sided, both statistics of the second permutation fall below the
  // observed ones: the tally stays at 1/2 and H = 1 is never reached.
  const Result one = run_test(install_two_families(2), {.adaptive = 1});
  EXPECT_EQ(one.pvalue, (std::vector<double>{0.25, 0.25}));
  EXPECT_EQ(one.overall, 0.25);
  EXPECT_EQ(one.done, 2);
}

// Equal centred traits: every statistic is 0, so every permutation ties and
// adds 1/2 to the tally.  H = 3 is reached at the sixth permutation exactly;
// every p-value is 3/6 and 6 permutations of 2 * 20 draws were made.
TEST(PermutationOptionsTest, TiesCountOneHalfTowardTheStop) {
  const RandomDesign d{20, 1, 3, 12, 2, 3, Spacing::gaps, 21};
  std::vector<ResolvedFamily> fams = testing::random_families(d);
  for (ResolvedFamily& f : fams)
    for (double& v : f.y) v = 1.7;
  for (const bool two_sided : {false, true}) {
    Sample s = testing::install(fams, testing::random_positions(d), 40);
    centre_traits(s);
    const Result r = run_test(s, {.two_sided = two_sided, .adaptive = 3});
    for (double pv : r.pvalue) EXPECT_EQ(pv, 0.5);
    EXPECT_EQ(r.overall, 0.5);
    EXPECT_EQ(r.done, 6);
    const UniformStream after = states_after(6 * 2 * 20);
    EXPECT_EQ(r.rx, after.x);
    EXPECT_EQ(r.ry, after.y);
    EXPECT_EQ(r.rz, after.z);
  }
}

// Against the plain pass, bit for bit, at one and at six threads: stops in
// the first block, in later and wider waves of blocks, on the last
// permutation, and never.
TEST(PermutationOptionsTest, MatchThePlainPassAtAnyThreadCount) {
  struct Case {
    const char* label;
    RandomDesign d;
    int permutations;
    PermutationOptions options;
  };
  const Case cases[] = {
      {"two-sided", {30, 1, 3, 21, 2, 3, Spacing::gaps, 32}, 37, {.two_sided = true}},
      {"two-sided, unsorted map", {20, 0, 3, 10, 3, 2, Spacing::unsorted, 33}, 16, {.two_sided = true}},
      {"two-sided, one family", {1, 3, 3, 9, 2, 0, Spacing::gaps, 34}, 25, {.two_sided = true}},
      {"stop at H = 1", {30, 1, 3, 21, 2, 3, Spacing::gaps, 32}, 500, {.adaptive = 1}},
      {"stop at H = 7", {25, 1, 2, 13, 2, 2, Spacing::regular, 42}, 2000, {.adaptive = 7}},
      {"stop at H = 150", {25, 1, 2, 13, 2, 2, Spacing::regular, 42}, 5000, {.adaptive = 150}},
      {"two-sided stop at H = 60", {40, 1, 3, 17, 2, 3, Spacing::gaps, 43}, 4000,
       {.two_sided = true, .adaptive = 60}},
      {"H beyond I.permu", {30, 1, 3, 21, 2, 3, Spacing::gaps, 32}, 300, {.adaptive = 301}},
      {"two-sided, H beyond I.permu", {20, 1, 3, 10, 3, 2, Spacing::clustered, 44}, 200,
       {.two_sided = true, .adaptive = 10000}},
      {"no permutation", {5, 1, 1, 3, 2, 0, Spacing::regular, 36}, 0, {.two_sided = true, .adaptive = 3}},
      // A window's core: the overall statistic and the stop over its points.
      {"core 6-15", {30, 1, 3, 21, 2, 3, Spacing::gaps, 32}, 37, {.core_first = 6, .core_last = 15}},
      {"two-sided core 1-4, fine grid", {20, 0, 3, 10, 3, 2, Spacing::unsorted, 33}, 16,
       {.two_sided = true, .core_first = 1, .core_last = 4}},
      {"core of one point", {25, 1, 2, 13, 2, 2, Spacing::regular, 42}, 50, {.core_first = 13, .core_last = 13}},
      {"core 3-9 stop at H = 7", {25, 1, 2, 13, 2, 2, Spacing::regular, 42}, 2000,
       {.adaptive = 7, .core_first = 3, .core_last = 9}},
      {"two-sided core 5-17 stop at H = 60", {40, 1, 3, 17, 2, 3, Spacing::gaps, 43}, 4000,
       {.two_sided = true, .adaptive = 60, .core_first = 5, .core_last = 17}},
  };
  int stopped = 0, ran_out = 0;
  for (const Case& c : cases) {
    const auto fams = testing::random_families(c.d);
    const auto pos = testing::random_positions(c.d);
    const Result plain = plain_permutations(testing::install(fams, pos, c.permutations), c.options);
    stopped += plain.done < c.permutations;
    ran_out += c.options.adaptive > 0 && plain.done == c.permutations;
#ifdef _OPENMP
    const int before = omp_get_max_threads();
    for (const int threads : {1, 6}) {
      omp_set_num_threads(threads);
      expect_same(run_test(testing::install(fams, pos, c.permutations), c.options), plain, std::string(c.label) + ", " + std::to_string(threads) + " threads");
    }
    omp_set_num_threads(before);
#else
    expect_same(run_test(testing::install(fams, pos, c.permutations), c.options), plain, c.label);
#endif
  }
  EXPECT_GE(stopped, 4) << "the cases must stop early";
  EXPECT_GE(ran_out, 2) << "and run out of permutations";
}

// With no option the test is the one-sided full run; a sequential stop that
// is never reached leaves every p-value as the full run gives it.
TEST(PermutationOptionsTest, UnreachedStopIsTheFullRun) {
  const RandomDesign d{40, 1, 3, 17, 2, 3, Spacing::gaps, 45};
  const auto fams = testing::random_families(d);
  const auto pos = testing::random_positions(d);
  const Sample s = testing::install(fams, pos, 400);
  DVector pv = dvector(1, I.nmarker);
  const double full = testing::installed_test(s, pv).overall;
  std::vector<double> full_p(&pv[1], &pv[1] + I.nmarker);
  for (const int h : {401, 100000}) {
    const Result r = run_test(testing::install(fams, pos, 400), {.adaptive = h});
    EXPECT_EQ(r.done, 400);
    EXPECT_EQ(bits(r.overall), bits(full));
    for (int p = 0; p < I.nmarker; ++p) EXPECT_EQ(bits(r.pvalue[p]), bits(full_p[p])) << "point " << p + 1;
  }
}

}  // namespace
}  // namespace qt
