#include "association/roles.h"

#include <gtest/gtest.h>

#include "association/resolved_sample.h"

namespace qt {
namespace {

using testing::Hap;
using testing::hap;
using testing::ResolvedFamily;

TEST(TransmissionCase, FirstCaseThatHoldsWithTheReceivedPairInEitherOrder) {
  struct Case {
    const char *F1, *F2, *M1, *M2, *C1, *C2;
    int want;
  };
  const Case cases[] = {
      {"00", "11", "01", "10", "00", "01", 1},
      {"00", "11", "01", "10", "01", "00", 1},  // pair written mother first
      {"00", "11", "01", "10", "00", "10", 2},
      {"00", "11", "01", "10", "11", "01", 3},
      {"00", "11", "01", "10", "10", "11", 4},
      {"00", "00", "01", "10", "00", "01", 1},  // identical father: 1 before 3
      {"00", "11", "01", "01", "11", "01", 3},  // identical mother: 3 before 4
      {"00", "11", "01", "10", "01", "01", 0},  // no parental pair
  };
  for (const Case& c : cases) {
    const Sample s = testing::install(
        {ResolvedFamily{hap(c.F1), hap(c.F2), hap(c.M1), hap(c.M2), {hap(c.C1)}, {hap(c.C2)}, {0}}}, {0, 1},
        0);
    EXPECT_EQ(transmission_case(s, 1, 1), c.want)
        << c.F1 << " " << c.F2 << " " << c.M1 << " " << c.M2 << " -> " << c.C1 << " " << c.C2;
  }
}

// Family 1's second offspring received F2 and M2, family 2 has no offspring,
// family 3 repeats two of family 1's haplotypes.
TEST(RoleHaplotypes, EachAlleleVectorNumberedOnceInReferenceOrder) {
  const ResolvedFamily f1{
      hap("000"), hap("011"), hap("101"), hap("110"), {hap("000"), hap("011")}, {hap("101"), hap("110")},
      {1, 2}};
  const ResolvedFamily f2{hap("111"), hap("111"), hap("111"), hap("111"), {}, {}, {}};
  const ResolvedFamily f3{hap("011"), hap("001"), hap("110"), hap("000"), {hap("001")}, {hap("000")}, {3}};
  const RoleHaplotypes set = testing::installed_roles(testing::install({f1, f2, f3}, {0, 1, 2}, 0));
  ASSERT_EQ(set.count, 5);  // 000 011 101 110 001; 111 is in no role
  const auto alleles = [&](int d) { return Hap(set.haplotype(d), set.haplotype(d) + 3); };
  // References: family 1's offspring 1 (F1, F2, M1, M2), then family 3's
  // offspring 1 (case 4: F2, F1, M2, M1).
  const std::vector<Hap> refs = {hap("000"), hap("011"), hap("101"), hap("110"),
                                 hap("001"), hap("011"), hap("000"), hap("110")};
  ASSERT_EQ(set.refs.size(), refs.size());
  for (std::size_t i = 0; i < refs.size(); ++i) EXPECT_EQ(alleles(set.refs[i]), refs[i]) << "reference " << i;
  const RoleIds& second = set.of(1, 2);  // case 4: F2, F1, M2, M1
  EXPECT_EQ(alleles(second[Tf]), hap("011"));
  EXPECT_EQ(alleles(second[Nf]), hap("000"));
  EXPECT_EQ(alleles(second[Tm]), hap("110"));
  EXPECT_EQ(alleles(second[Nm]), hap("101"));
  EXPECT_EQ(set.of(3, 1)[Nf], set.of(1, 1)[Nf]);
}

}  // namespace
}  // namespace qt
