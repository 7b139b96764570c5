#include "association/sharing.h"

#include <gtest/gtest.h>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "reference/plain_sharing.h"
#include "association/resolved_sample.h"
#include "association/roles.h"

namespace qt {
namespace {

using testing::bits;
using testing::hap;
using testing::RandomDesign;
using testing::Spacing;
testing::Installed& I = testing::installed;

// Compares the fast scores with the plain scans at every point, offspring
// and role, bit for bit.
void expect_plain_scores(const Sample& smp, const std::string& label) {
  const RoleHaplotypes set = testing::installed_roles(smp);
  const std::vector<double> fast = sharing_scores(set);
  plain::Roles roles = plain::roles(smp, I.nmarker);
  plain::Scores s = plain::score_tables(smp.families, smp.maxnumch);
  int mismatches = 0;
  for (int p = 1; p <= I.npoint; ++p) {
    plain::scores_at(I.map(), p, roles, s, smp.numch);
    const double* row = fast.data() + static_cast<std::size_t>(p - 1) * set.count;
    for (int j = 1; j <= smp.families; ++j) {
      for (int k = 1; k <= smp.numch[j]; ++k) {
        const RoleIds& r = set.of(j, k);
        const double want[4] = {s.Tf[j][k], s.Nf[j][k], s.Tm[j][k], s.Nm[j][k]};
        for (int a = 0; a < 4; ++a) {
          if (bits(row[r[a]]) != bits(want[a]) && ++mismatches <= 5)
            ADD_FAILURE() << label << ": point " << p << " family " << j << " offspring " << k << " role "
                          << a << ": fast " << row[r[a]] << ", plain " << want[a];
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0) << label;
}

TEST(SharingScores, MatchThePlainScansBitForBit) {
  struct Case {
    const char* label;
    RandomDesign d;
  };
  const Case cases[] = {
      {"one marker", {3, 1, 2, 1, 2, 0, Spacing::regular, 1}},
      {"one family", {1, 1, 3, 11, 2, 1, Spacing::gaps, 2}},
      {"regular map", {9, 1, 3, 5, 2, 0, Spacing::regular, 3}},
      {"shared pool, ties in the map", {40, 1, 3, 23, 2, 3, Spacing::gaps, 4}},
      {"three alleles, unsorted map", {25, 1, 4, 17, 3, 0, Spacing::unsorted, 5}},
      {"long runs over chunk boundaries", {30, 2, 2, 64, 2, 2, Spacing::gaps, 6}},
      {"families without offspring", {30, 0, 2, 9, 2, 2, Spacing::regular, 7}},
      {"one chunk exactly", {13, 1, 2, 8, 4, 0, Spacing::gaps, 8}},
      {"all families alike", {12, 1, 3, 19, 2, 1, Spacing::gaps, 9}},
      {"many distinct haplotypes", {70, 1, 3, 37, 2, 0, Spacing::gaps, 10}},
      {"many points in one interval", {20, 1, 2, 45, 2, 2, Spacing::clustered, 12}},
  };
  for (const Case& c : cases) {
    expect_plain_scores(testing::install(testing::random_families(c.d), testing::random_positions(c.d), 0), c.label);
  }
}

// Positions 0, 2; points on the markers.  At x = 0 (k0 = 1) the left half is
// always 0 and the right one 2 when marker 2 is shared: L = 2 [h2 = g2].  At
// x = 2 (k0 = 2) there is no right half and the left one reaches 0 only when
// both markers are shared: L = 2 [h = g].  The reference haplotypes are
// 11 00 01 00 (family 1) and 10 11 10 10 (family 2).
TEST(SharingScores, HandWorkedTwoMarkers) {
  using testing::ResolvedFamily;
  ResolvedFamily f1{
      hap("00"), hap("11"), hap("01"), hap("00"), {hap("11"), hap("00")}, {hap("01"), hap("00")}, {1, -1}};
  ResolvedFamily f2{hap("10"), hap("11"), hap("10"), hap("10"), {hap("10")}, {hap("10")}, {2}};
  const RoleHaplotypes set = testing::installed_roles(testing::install({f1, f2}, {0, 2}, 0));
  const std::vector<double> score = sharing_scores(set);
  struct Expect {
    int family, offspring;
    double at1[4], at2[4];  // Tf, Nf, Tm, Nm
  };
  // Marker 2 carries allele 1 in 3 of the 8 references: 2 * 3 = 6, 2 * 5 = 10.
  // Copies among the references: 11 twice, 00 twice, 01 once, 10 three times.
  const Expect want[] = {
      {1, 1, {6, 10, 6, 10}, {4, 4, 2, 4}},
      {1, 2, {10, 6, 10, 6}, {4, 4, 4, 2}},
      {2, 1, {10, 6, 10, 10}, {6, 4, 6, 6}},
  };
  for (const Expect& e : want) {
    const RoleIds& r = set.of(e.family, e.offspring);
    for (int a = 0; a < 4; ++a) {
      EXPECT_EQ(score[r[a]], e.at1[a]) << "point 1, family " << e.family << " offspring " << e.offspring;
      EXPECT_EQ(score[set.count + r[a]], e.at2[a])
          << "point 2, family " << e.family << " offspring " << e.offspring;
    }
  }
}

TEST(SharingScores, SameWithOneAndSeveralThreads) {
#ifdef _OPENMP
  const RandomDesign d{60, 1, 3, 41, 2, 3, Spacing::gaps, 11};
  const RoleHaplotypes set = testing::installed_roles(testing::install(testing::random_families(d), testing::random_positions(d), 0));
  const int before = omp_get_max_threads();
  omp_set_num_threads(1);
  const std::vector<double> one = sharing_scores(set);
  omp_set_num_threads(5);
  const std::vector<double> five = sharing_scores(set);
  omp_set_num_threads(before);
  ASSERT_EQ(one.size(), five.size());
  for (std::size_t i = 0; i < one.size(); ++i) ASSERT_EQ(bits(one[i]), bits(five[i])) << "entry " << i;
#else
  GTEST_SKIP() << "built without OpenMP";
#endif
}

}  // namespace
}  // namespace qt
