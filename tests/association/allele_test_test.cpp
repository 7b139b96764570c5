// The allele statistic and the combined p-values of --allele-test, against
// cases worked by hand and against a plain pass written here from the
// definitions: the transmitted-minus-untransmitted count per parent of the
// non-0 allele where the parents' haplotypes carry alleles 0 and 1 only, and
// of each allele 0..m on its own at a marker whose largest allele m is 2 or
// more, the marker's allele statistic the largest in size; the sharing
// components of the plain reference, the signs drawn
// from a copy of the generator in family order, and each permutation's
// statistics compared with the observed ones one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "reference/plain_sharing.h"
#include "association/resolved_sample.h"
#include "association/test_stage.h"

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

// The three congruential generators, started as every run starts them.
struct Generator {
  int x = 13, y = 11, z = 3;
  double next() {
    x = 171 * x % 30269;
    y = 172 * y % 30309;
    z = 170 * z % 30323;
    const double u = x / 30269.0 + y / 30309.0 + z / 30323.0;
    return u - std::floor(u);
  }
};

struct Expected {
  std::vector<double> sharing, allele;        // observed statistics
  std::vector<int> allele_code;               // the allele that allele counts, -1 where it is 0
  std::vector<double> pvalue, sharing_p, allele_p;
  double overall = 0;
  int done = 0;
};

double stat_of(double S, double Q, int n) { return Q < 1e-10 ? 0 : S / std::sqrt(n * Q); }

// With first > 0, only markers first..last are tested: the overall value
// and the stop take them alone, and the others' p-values are NaN.
Expected plain_combined(const Sample& s, bool two_sided, int adaptive, int first = 0, int last = 0) {
  const int sample = s.families, n = I.nmarker;
  if (first == 0) first = 1, last = n;
  const plain::Roles r = plain::roles(s, I.nmarker);
  plain::Scores sc = plain::score_tables(sample, s.maxnumch);
  // The allele columns: marker and counted allele (-1: every allele but 0).
  std::vector<std::pair<int, int>> cols;
  for (int p = 1; p <= n; ++p) {
    int top = 0;
    for (int j = 1; j <= sample; ++j)
      for (int k = 1; k <= s.numch[j]; ++k)
        top = std::max({top, r.Tf[j][k][p], r.Nf[j][k][p], r.Tm[j][k][p], r.Nm[j][k][p]});
    if (top <= 1) cols.push_back({p, -1});
    for (int a = 0; top > 1 && a <= top; ++a) cols.push_back({p, a});
  }
  const int ncol = static_cast<int>(cols.size());
  // [p][j]: sharing components; [column][j]: allele components
  std::vector<std::vector<double>> zp(n + 1, std::vector<double>(sample + 1, 0)), zm = zp;
  std::vector<std::vector<double>> ap(ncol, std::vector<double>(sample + 1, 0)), am = ap;
  for (int p = 1; p <= n; ++p) {
    plain::scores_at(I.map(), p, r, sc, s.numch);
    for (int j = 1; j <= sample; ++j) {
      if (s.numch[j] < 1) continue;
      double f = 0, m = 0;
      for (int k = 1; k <= s.numch[j]; ++k) {
        const double y = s.y[j][k];
        f += (sc.Tf[j][k] - sc.Nf[j][k]) * y;
        m += (sc.Tm[j][k] - sc.Nm[j][k]) * y;
      }
      zp[p][j] = f / s.numch[j];
      zm[p][j] = m / s.numch[j];
    }
  }
  for (int i = 0; i < ncol; ++i) {
    const int p = cols[i].first, a = cols[i].second;
    const auto has = [a](int allele) { return a < 0 ? allele != 0 : allele == a; };
    for (int j = 1; j <= sample; ++j) {
      if (s.numch[j] < 1) continue;
      double fa = 0, ma = 0;
      for (int k = 1; k <= s.numch[j]; ++k) {
        const double y = s.y[j][k];
        fa += (has(r.Tf[j][k][p]) - has(r.Nf[j][k][p])) * y;
        ma += (has(r.Tm[j][k][p]) - has(r.Nm[j][k][p])) * y;
      }
      ap[i][j] = fa / s.numch[j];
      am[i][j] = ma / s.numch[j];
    }
  }
  // The statistics of one sign pattern (all +1 for the observed ones); a
  // marker's allele statistic is its column's largest in size, the first of
  // those that tie.
  std::vector<int> code(n, -1);
  const auto stats = [&](const std::vector<double>& fs, const std::vector<double>& ms, std::vector<double>& t,
                         std::vector<double>& a) {
    for (int p = 1; p <= n; ++p) {
      double S = 0, Q = 0;
      for (int j = 1; j <= sample; ++j) {
        const double d = fs[j] * zp[p][j] + ms[j] * zm[p][j];
        S += d;
        Q += d * d;
      }
      t[p - 1] = stat_of(S, Q, sample);
    }
    std::vector<bool> seen(n, false);
    for (int i = 0; i < ncol; ++i) {
      double SA = 0, QA = 0;
      for (int j = 1; j <= sample; ++j) {
        const double e = fs[j] * ap[i][j] + ms[j] * am[i][j];
        SA += e;
        QA += e * e;
      }
      const double u = stat_of(SA, QA, sample);
      const int p = cols[i].first - 1;
      if (!seen[p] || std::fabs(u) > std::fabs(a[p])) {
        a[p] = u;
        // The one column of a biallelic marker counts allele 1.
        code[p] = cols[i].second < 0 ? 1 : cols[i].second;
      }
      seen[p] = true;
    }
  };
  Expected e;
  e.sharing.resize(n);
  e.allele.resize(n);
  std::vector<double> plus(sample + 1, 1.0);
  stats(plus, plus, e.sharing, e.allele);
  for (int p = 0; p < n; ++p) e.allele_code.push_back(e.allele[p] == 0 ? -1 : code[p]);
  const auto side = [two_sided](double t) { return two_sided ? std::fabs(t) : t; };
  std::vector<double> obs(n);
  double obsmax = -1000;
  for (int p = 0; p < n; ++p) {
    obs[p] = std::max(side(e.sharing[p]), std::fabs(e.allele[p]));
    if (p + 1 >= first && p + 1 <= last) obsmax = std::max(obsmax, obs[p]);
  }
  std::vector<double> c(n, 0), cs(n, 0), ca(n, 0);
  double overall = 0;
  Generator g;
  std::vector<double> fs(sample + 1), ms(sample + 1), t(n), a(n);
  for (int b = 1; b <= I.permu; ++b) {
    for (int j = 1; j <= sample; ++j) {
      fs[j] = g.next() < 0.5 ? 1 : -1;
      ms[j] = g.next() < 0.5 ? 1 : -1;
    }
    stats(fs, ms, t, a);
    double top = -1000;
    for (int p = 0; p < n; ++p) {
      const double v = std::max(side(t[p]), std::fabs(a[p]));
      c[p] += v > obs[p] ? 1 : v == obs[p] ? 0.5 : 0;
      cs[p] += side(t[p]) > side(e.sharing[p]) ? 1 : side(t[p]) == side(e.sharing[p]) ? 0.5 : 0;
      ca[p] += std::fabs(a[p]) > std::fabs(e.allele[p]) ? 1 : std::fabs(a[p]) == std::fabs(e.allele[p]) ? 0.5 : 0;
      if (p + 1 >= first && p + 1 <= last) top = std::max(top, v);
    }
    overall += top > obsmax ? 1 : top == obsmax ? 0.5 : 0;
    e.done = b;
    if (adaptive > 0 && overall >= adaptive) break;
  }
  for (int p = 0; p < n; ++p) {
    const bool tested = p + 1 >= first && p + 1 <= last;
    e.pvalue.push_back(tested ? c[p] / e.done : std::nan(""));
    e.sharing_p.push_back(tested ? cs[p] / e.done : std::nan(""));
    e.allele_p.push_back(tested ? ca[p] / e.done : std::nan(""));
  }
  e.overall = overall / e.done;
  return e;
}

void expect_bits(const std::vector<double>& got, const std::vector<double>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t p = 0; p < got.size(); ++p)
    EXPECT_EQ(bits(got[p]), bits(want[p])) << what << " at marker " << p + 1 << ": " << got[p] << " vs " << want[p];
}

struct Got {
  std::vector<double> pvalue;
  MarkerStatistics stats;
  PermutationOutcome outcome;
};

Got run_allele_test(const Sample& s, const PermutationOptions& o) {
  Got g;
  DVector pv = dvector(1, I.nmarker);
  g.outcome = test_association(s, I.map(), pv, with_permu(o), I.random, true, g.stats);
  for (int p = 1; p <= I.nmarker; ++p) g.pvalue.push_back(pv[p]);
  return g;
}

void expect_plain(const std::vector<ResolvedFamily>& fams, const std::vector<double>& pos, int permutations,
                  const PermutationOptions& o, const std::string& label) {
  const Sample s = testing::install(fams, pos, permutations);
  const Got got = run_allele_test(s, o);
  const Sample again = testing::install(fams, pos, permutations);
  const Expected want = plain_combined(again, o.two_sided, o.adaptive, o.core_first, o.core_last);
  expect_bits(got.stats.allele, want.allele, label + ": allele statistic");
  EXPECT_EQ(got.stats.allele_code, want.allele_code) << label << ": the allele counted";
  expect_bits(got.pvalue, want.pvalue, label + ": combined p-value");
  expect_bits(got.stats.sharing_p, want.sharing_p, label + ": sharing p-value");
  expect_bits(got.stats.allele_p, want.allele_p, label + ": allele p-value");
  EXPECT_EQ(bits(got.outcome.overall), bits(want.overall)) << label << ": overall";
  EXPECT_EQ(got.outcome.done, want.done) << label;
  for (std::size_t p = 0; p < want.sharing.size(); ++p)
    EXPECT_NEAR(got.stats.sharing[p], want.sharing[p], 1e-12) << label << ": sharing statistic " << p + 1;
}

// Two families, two markers, worked by hand.  Family 1: the father passes
// "01" and keeps "00", the mother passes "11" and keeps "10", to one child
// of trait 1: components (0, 0) at marker 1, (1, 1) at marker 2.  Family 2:
// the father "10" / "01" to children of traits 0.5 and -1.5 (one each),
// the mother is "00" twice: paternal (0.5 * 1 + -1.5 * -1) / 2 = 1 at
// marker 1 and (0.5 * -1 + -1.5 * 1) / 2 = -1 at marker 2, maternal 0.
// Marker 1: S = 1, Q = 1, T = 1 / sqrt(2); marker 2: S = 2 - 1 = 1, Q = 5,
// T = 1 / sqrt(10).  At marker 1 every sign pattern gives |T| = 1 / sqrt(2):
// each permutation ties, p = 1/2.
TEST(AlleleTest, TwoFamiliesWorkedByHand) {
  std::vector<ResolvedFamily> fams(2);
  fams[0] = {hap("01"), hap("00"), hap("10"), hap("11"), {hap("01")}, {hap("11")}, {1.0}};
  fams[1] = {hap("10"), hap("01"), hap("00"), hap("00"), {hap("10"), hap("01")}, {hap("00"), hap("00")},
             {0.5, -1.5}};
  const std::vector<double> pos = {0, 1};
  const Sample s = testing::install(fams, pos, 40);
  const Got got = run_allele_test(s, {});
  ASSERT_EQ(got.stats.allele.size(), 2u);
  EXPECT_EQ(got.stats.allele[0], 1 / std::sqrt(2.0));
  EXPECT_EQ(got.stats.allele[1], 1 / std::sqrt(10.0));
  EXPECT_EQ(got.stats.allele_code, (std::vector<int>{1, 1})) << "biallelic markers count allele 1";
  EXPECT_EQ(got.stats.allele_p[0], 0.5);
  // Marker 2 ties (|S| = 1 with family 1's term +-2) half of the time a
  // sign pattern gives +-2 and is above otherwise: p lies between.
  EXPECT_GT(got.stats.allele_p[1], 0.5);
  EXPECT_LT(got.stats.allele_p[1], 1.0);
  for (const PermutationOptions& o : {PermutationOptions{}, PermutationOptions{.two_sided = true}})
    expect_plain(fams, pos, 40, o, o.two_sided ? "by hand, two-sided" : "by hand");
}

// A biallelic and a 3-allele marker, worked by hand.  Family 1: the father
// passes "12" and keeps "00", the mother passes "01" and keeps "00", to one
// child of trait 1.  Family 2: the father "02" / "01" to children of traits
// 0.5 and -1.5 (one each), the mother passes "10" and "00" and keeps the
// other.  Marker 1 counts allele 1: (zpat, zmat) = (1, 0) and (0, (0.5 * 1 +
// -1.5 * -1) / 2) = (0, 1), S = 2, Q = 2, T = 1.  Marker 2 counts each
// allele: allele 0 (-1, -1) and (0, 0), T = -2 / sqrt(2 * 4) = -1 / sqrt(2);
// allele 1 (0, 1) and ((0.5 * -1 + -1.5 * 1) / 2, 0) = (-1, 0), S = 0, T = 0;
// allele 2 (1, 0) and ((0.5 * 1 + -1.5 * -1) / 2, 0) = (1, 0), T = 1, the
// largest in size.  (Counting every allele but 0 together gives 1 / sqrt(2)
// there.)  A permutation reaches 1 at marker 1 only when family 1's paternal
// and family 2's maternal signs agree.  At marker 2 allele 2 reaches 1 when
// the two paternal signs agree, and allele 1, though 0 as observed, when
// family 1's maternal and family 2's paternal signs differ (allele 0's size
// is at most 1 / sqrt(2)).  A permutation that reaches 1 ties, so each allele
// p-value is half the share of those permutations.
TEST(AlleleTest, EachAlleleOfAMarkerOfThreeCountedOnItsOwn) {
  std::vector<ResolvedFamily> fams(2);
  fams[0] = {hap("12"), hap("00"), hap("01"), hap("00"), {hap("12")}, {hap("01")}, {1.0}};
  fams[1] = {hap("02"), hap("01"), hap("10"), hap("00"), {hap("02"), hap("01")}, {hap("10"), hap("00")},
             {0.5, -1.5}};
  const std::vector<double> pos = {0, 1};
  const int permutations = 64;
  const Sample s = testing::install(fams, pos, permutations);
  const Got got = run_allele_test(s, {});
  ASSERT_EQ(got.stats.allele.size(), 2u);
  EXPECT_EQ(got.stats.allele[0], 1.0);
  EXPECT_EQ(got.stats.allele[1], 1.0);
  EXPECT_EQ(got.stats.allele_code, (std::vector<int>{1, 2})) << "marker 2's largest is allele 2's";
  Generator g;
  int first = 0, second = 0;
  for (int b = 0; b < permutations; ++b) {
    const bool f1 = g.next() < 0.5, m1 = g.next() < 0.5, f2 = g.next() < 0.5, m2 = g.next() < 0.5;
    first += f1 == m2;
    second += f1 == f2 || m1 != f2;
  }
  EXPECT_EQ(got.stats.allele_p[0], 0.5 * first / permutations);
  EXPECT_EQ(got.stats.allele_p[1], 0.5 * second / permutations);
  for (const PermutationOptions& o : {PermutationOptions{}, PermutationOptions{.two_sided = true}})
    expect_plain(fams, pos, permutations, o, o.two_sided ? "three alleles by hand, two-sided" : "three alleles by hand");
}

// Which allele a marker's allele statistic counts, worked by hand: two
// families of one offspring of trait 1, each parent's first haplotype the
// one passed on; family 2 is homozygous for allele 0 at markers 1 to 7 and
// informs none of them, so there each allele's T is family 1's term d over
// |d| sqrt(2): +-1/sqrt(2) or 0.  The alleles of a parent's two haplotypes
// at each marker (passed/kept):
//   1  father 1/0, mother 0/0: biallelic, allele 1 passed: +, allele 1
//   2  father 0/1: allele 1 kept: -, still allele 1
//   3  father 1/2: allele 1 +, allele 2 - (allele 0's 0): a tie in size,
//      the lowest code, allele 1, with its sign +
//   4  father 2/1: allele 1 -, allele 2 +: the tie gives allele 1, -
//   5  father 0/2, mother 1/1: allele 0 +, allele 2 -: allele 0, +
//   6  father 2/2, mother 0/0: every allele's statistic 0: none (-1)
//   7  father 1/1: biallelic, nothing transmitted differs: none
//   8  family 1's father 0/1, family 2's 2/1, mothers 0/0: allele 0 (1, 0)
//      and allele 2 (0, 1) give 1/sqrt(2), allele 1 (-1, -1) gives
//      -2/sqrt(2 * 2) = -1, the largest: allele 1, -
TEST(AlleleTest, TheAlleleCountedWorkedByHand) {
  std::vector<ResolvedFamily> fams(2);
  fams[0] = {hap("10120210"), hap("01212211"), hap("00001000"), hap("00001000"),
             {hap("10120210")}, {hap("00001000")}, {1.0}};
  fams[1] = {hap("00000002"), hap("00000001"), hap("00000000"), hap("00000000"),
             {hap("00000002")}, {hap("00000000")}, {1.0}};
  const std::vector<double> pos = {0, 1, 2, 3, 4, 5, 6, 7};
  const Sample s = testing::install(fams, pos, 20);
  const Got got = run_allele_test(s, {});
  const double h = 1 / std::sqrt(2.0);
  const std::vector<double> want = {h, -h, h, -h, h, 0, 0, -1};
  expect_bits(got.stats.allele, want, "the allele statistic");
  EXPECT_EQ(got.stats.allele_code, (std::vector<int>{1, 1, 1, 1, 0, -1, -1, 1}));
  for (const PermutationOptions& o : {PermutationOptions{}, PermutationOptions{.two_sided = true}})
    expect_plain(fams, pos, 20, o, o.two_sided ? "the allele counted, two-sided" : "the allele counted");
}

// Random samples on exact and fine grids (where the sharing scores are swept
// and some points are certified or recomputed), one family (ties), three
// alleles, families without offspring; one- and two-sided, with and without
// the sequential stop.
TEST(AlleleTest, MatchesThePlainPassBitForBit) {
  struct Case {
    const char* label;
    RandomDesign d;
    int permutations;
  };
  const Case cases[] = {
      {"exact sums", {25, 1, 3, 20, 2, 3, Spacing::regular, 71}, 60},
      {"fine grid", {60, 1, 3, 30, 2, 3, Spacing::gaps, 72}, 100},
      {"one family, fine grid", {1, 2, 2, 9, 2, 0, Spacing::gaps, 61}, 60},
      {"three alleles, no offspring in some", {30, 0, 3, 14, 3, 2, Spacing::unsorted, 73}, 50},
      // From 16 families on the tables run: a marker's columns straddle
      // groups of four, and the open comparisons fall back on them.
      {"four alleles, tabled", {40, 1, 2, 9, 4, 3, Spacing::regular, 75}, 70},
      {"four alleles, one offspring each", {17, 1, 1, 5, 4, 0, Spacing::gaps, 76}, 90},
      {"many markers", {20, 1, 2, 70, 2, 2, Spacing::regular, 74}, 30},
  };
  const PermutationOptions options[] = {
      {}, {.two_sided = true}, {.adaptive = 3}, {.two_sided = true, .adaptive = 5}};
  for (const Case& c : cases)
    for (const PermutationOptions& o : options)
      expect_plain(testing::random_families(c.d), testing::random_positions(c.d), c.permutations, o,
                   std::string(c.label) + (o.two_sided ? ", two-sided" : "") +
                       (o.adaptive > 0 ? ", H " + std::to_string(o.adaptive) : ""));
}

// A test over some of the markers (a window's core): the overall value and
// the stop over those markers alone, the others untested.  Cores at either
// end, inside, of one marker, and straddling the groups of four points and
// a marker's allele columns.
TEST(AlleleTest, CoreMarkersMatchThePlainPass) {
  struct Case {
    const char* label;
    RandomDesign d;
    int permutations;
    int first, last;
  };
  const Case cases[] = {
      {"inside", {25, 1, 3, 20, 2, 3, Spacing::regular, 71}, 60, 6, 15},
      {"from the first", {60, 1, 3, 30, 2, 3, Spacing::gaps, 72}, 100, 1, 7},
      {"to the last, three alleles", {30, 0, 3, 14, 3, 2, Spacing::unsorted, 73}, 50, 5, 14},
      {"one marker, four alleles, tabled", {40, 1, 2, 9, 4, 3, Spacing::regular, 75}, 70, 4, 4},
      {"four alleles, tabled", {40, 1, 2, 9, 4, 3, Spacing::regular, 75}, 70, 3, 8},
  };
  const PermutationOptions options[] = {
      {}, {.two_sided = true}, {.adaptive = 3}, {.two_sided = true, .adaptive = 5}};
  for (const Case& c : cases)
    for (PermutationOptions o : options) {
      o.core_first = c.first;
      o.core_last = c.last;
      expect_plain(testing::random_families(c.d), testing::random_positions(c.d), c.permutations, o,
                   std::string(c.label) + (o.two_sided ? ", two-sided" : "") +
                       (o.adaptive > 0 ? ", H " + std::to_string(o.adaptive) : ""));
    }
}

// Without the allele test the detailed entry gives the sharing test's
// p-values bit for bit, and its statistics and informative families.
TEST(AlleleTest, OffLeavesTheSharingTestAsItIs) {
  const RandomDesign d{40, 1, 3, 16, 2, 3, Spacing::gaps, 75};
  const auto fams = testing::random_families(d);
  const auto pos = testing::random_positions(d);
  for (const PermutationOptions& o : {PermutationOptions{}, PermutationOptions{.two_sided = true, .adaptive = 4}}) {
    const Sample s = testing::install(fams, pos, 80);
    DVector pv = dvector(1, I.nmarker);
    MarkerStatistics stats;
    const PermutationOutcome a = test_association(s, I.map(), pv, with_permu(o), I.random, false, stats);
    const Sample again = testing::install(fams, pos, 80);
    DVector pw = dvector(1, I.nmarker);
    const PermutationOutcome b = testing::installed_test(again, pw, o);
    EXPECT_EQ(bits(a.overall), bits(b.overall));
    EXPECT_EQ(a.done, b.done);
    for (int p = 1; p <= I.nmarker; ++p) {
      EXPECT_EQ(bits(pv[p]), bits(pw[p])) << p;
      EXPECT_EQ(bits(stats.sharing_p[p - 1]), bits(pw[p])) << p;
    }
    EXPECT_TRUE(stats.allele.empty());
    EXPECT_TRUE(stats.allele_code.empty());
    const Expected plain = plain_combined(testing::install(fams, pos, 0), false, 0);
    for (int p = 1; p <= I.nmarker; ++p) EXPECT_NEAR(stats.sharing[p - 1], plain.sharing[p - 1], 1e-12) << p;
  }
}

// Informative families: those whose sharing components are not both 0.  A
// family whose parents pass on the haplotype they keep (each parent's two
// haplotypes the same) is uninformative at every marker.
TEST(AlleleTest, InformativeFamiliesCountNonzeroComponents) {
  std::vector<ResolvedFamily> fams(3);
  fams[0] = {hap("011"), hap("011"), hap("101"), hap("101"), {hap("011")}, {hap("101")}, {1.0}};
  fams[1] = {hap("010"), hap("100"), hap("111"), hap("000"), {hap("010")}, {hap("000")}, {0.7}};
  fams[2] = {hap("110"), hap("001"), hap("011"), hap("100"), {hap("001")}, {hap("011")}, {-0.4}};
  const Sample s = testing::install(fams, {0, 1, 2}, 8);
  const Got got = run_allele_test(s, {});
  const Sample again = testing::install(fams, {0, 1, 2}, 8);
  const plain::Roles r = plain::roles(again, I.nmarker);
  plain::Scores sc = plain::score_tables(again.families, again.maxnumch);
  for (int p = 1; p <= 3; ++p) {
    plain::scores_at(I.map(), p, r, sc, again.numch);
    int informative = 0;
    for (int j = 1; j <= 3; ++j)
      informative += sc.Tf[j][1] != sc.Nf[j][1] || sc.Tm[j][1] != sc.Nm[j][1];
    EXPECT_EQ(got.stats.informative[p - 1], informative) << p;
    EXPECT_LE(informative, 2) << "family 1 informs no marker";
  }
}

// Every thread count gives the same bits.
TEST(AlleleTest, SameBitsAtEveryThreadCount) {
#ifdef _OPENMP
  const RandomDesign d{80, 1, 3, 24, 2, 3, Spacing::gaps, 76};
  const auto fams = testing::random_families(d);
  const auto pos = testing::random_positions(d);
  const int before = omp_get_max_threads();
  std::vector<Got> runs;
  for (int threads : {1, 3, 8}) {
    omp_set_num_threads(threads);
    runs.push_back(run_allele_test(testing::install(fams, pos, 700), {.two_sided = false, .adaptive = 0}));
  }
  omp_set_num_threads(before);
  for (const Got& g : runs) {
    expect_bits(g.pvalue, runs[0].pvalue, "combined");
    expect_bits(g.stats.allele_p, runs[0].stats.allele_p, "allele");
    expect_bits(g.stats.sharing_p, runs[0].stats.sharing_p, "sharing");
    EXPECT_EQ(bits(g.outcome.overall), bits(runs[0].outcome.overall));
  }
#else
  GTEST_SKIP() << "built without OpenMP";
#endif
}

}  // namespace
}  // namespace qt
