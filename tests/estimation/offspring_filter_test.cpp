#include <gtest/gtest.h>

#include "estimation/blockdata.h"
#include "estimation/block_fixture.h"

namespace qt {
namespace {

using testing::candidate_haplotypes;
using testing::configs;
using testing::FamilyText;
using testing::make_block;

BlockConfigs run_quietly(const BlockGenotypes& g) {
  ::testing::internal::CaptureStdout();
  BlockConfigs out = enumerate_block(g);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");  // no self-check fires
  return out;
}

TEST(OffspringFilter, RecombinantChildIsKeptAtToleranceOne) {
  BlockGenotypes g = make_block({2, 2}, {{"0/1 0/1", "0/0 0/0", {"0/0 0/0", "0/1 0/0"}}});
  BlockConfigs out = run_quietly(g);
  EXPECT_EQ(configs(out, g, 1), std::vector<std::string>{"00 11 / 00 00"});
}

// Father 0/1 at markers 1-2 with his phase left open by child 1 (missing
// there); at marker 3 child 1 shows that the mother passed 0.  Before the
// filter the four configurations are
//   C1 "000 110 / 000 001"   C2 "100 010 / 000 001"
//   C3 "010 100 / 000 001"   C4 "110 000 / 000 001".
// Child "0/1 0/1 0/1" needs the father's 11 and the mother's 001: C1 forms it
// only with (father second, mother second), C4 with (father first, mother
// second), C2 and C3 not at all.  Child "0/1 0/0 0/0" is one mismatch from
// every pair of C1 and C4 and formed exactly by C2 and C3.
TEST(OffspringFilter, KeepsWhatFormsEveryChildAtTheSmallestTolerance) {
  const std::string father = "0/1 0/1 0/0", mother = "0/0 0/0 0/1", child1 = "-/- -/- 0/0";
  const std::string c1 = "000 110 / 000 001", c2 = "100 010 / 000 001", c3 = "010 100 / 000 001",
                    c4 = "110 000 / 000 001";
  struct Case {
    const char* name;
    std::vector<std::string> further;  // children 2, 3, ...
    std::vector<std::string> kept;
    std::vector<std::string> haplotypes;
  };
  const Case cases[] = {
      {"one further child", {"0/1 0/1 0/1"}, {c1, c4}, {"000", "110", "001"}},
      {"children 2 and 3 formed by different pairs", {"0/1 0/1 0/1", "0/0 0/0 0/0"}, {c1, c4},
       {"000", "110", "001"}},
      // Each further child is judged alone: C1 needs 0 + 1 + 1 mismatches in
      // all, yet every child is within 1.
      {"no survivor at 0: all four at tolerance 1", {"0/1 0/1 0/1", "0/1 0/0 0/0", "0/1 0/0 0/0"},
       {c1, c2, c3, c4}, {"000", "110", "001", "100", "010"}},
      {"a child missing everywhere rejects nothing", {"-/- -/- -/-"}, {c1, c2, c3, c4},
       {"000", "110", "001", "100", "010"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> children{child1};
    children.insert(children.end(), c.further.begin(), c.further.end());
    BlockGenotypes g = make_block({2, 2, 2}, {{father, mother, children}});
    BlockConfigs out = run_quietly(g);
    EXPECT_EQ(configs(out, g, 1), c.kept);
    EXPECT_EQ(candidate_haplotypes(out, g), c.haplotypes);
  }
}

TEST(OffspringFilter, CandidateListInOrderOfFirstAppearance) {
  // Family 1 has "00 11 / 11 00" and "01 10 / 10 01"; family 2 "11 11 / 00 01".
  BlockGenotypes g = make_block({2, 2}, {{"0/1 0/1", "0/1 0/1", {"0/1 0/1"}},
                                         {"1/1 1/1", "0/0 0/1", {"0/1 0/1"}}});
  BlockConfigs out = run_quietly(g);
  EXPECT_EQ(candidate_haplotypes(out, g), (std::vector<std::string>{"00", "11", "01", "10"}));
  struct Expected {
    int i, j, ff, fs, mf, ms;
  };
  const Expected positions[] = {{1, 1, 1, 2, 2, 1}, {1, 2, 3, 4, 4, 3}, {2, 1, 2, 2, 1, 3}};
  ASSERT_EQ(out.cfg.n[1], 2);
  ASSERT_EQ(out.cfg.n[2], 1);
  for (const Expected& e : positions) {
    SCOPED_TRACE(::testing::Message() << "family " << e.i << " configuration " << e.j);
    EXPECT_EQ(out.cfg.ff[e.i][e.j], e.ff);
    EXPECT_EQ(out.cfg.fs[e.i][e.j], e.fs);
    EXPECT_EQ(out.cfg.mf[e.i][e.j], e.mf);
    EXPECT_EQ(out.cfg.ms[e.i][e.j], e.ms);
  }
}

// A parent's allele outside its marker's range (the readers never hand one
// over) is encoded into the next marker's digit: the codes' self-checks say
// so before the filter ("1error"), after it ("error") and on the candidate
// positions.  Worked by hand: the father's 2 at marker 1 of a two-allele
// pair of markers is passed on, his first haplotype (2, 0) has code 2, which
// decodes to (0, 1); the mother's 3 at marker 1 of three-allele markers
// gives code 3, decoded (0, 1).  Neither decoded pair makes up the parent's
// genotype at marker 1.
TEST(OffspringFilter, SelfChecksReportAParentalAlleleOutOfRange) {
  struct Case {
    const char* name;
    std::vector<int> nall;
    FamilyText family;
    const char* printed;
  };
  const Case cases[] = {
      {"father", {2, 2}, {"0/2 0/0", "0/0 0/0", {"0/2 0/0"}},
       "ii=1 1error in 1th ffamily 1th com\nii=1 error in 1th ffamily 1th com\nerror in 1th ffamily 1th com\n"},
      {"mother", {3, 3}, {"0/0 0/0", "1/3 0/0", {"0/3 0/0"}},
       "ii=1 1error in 1th mfamily 1th com\nii=1 error in 1th mfamily 1th com\nerror in 1th mfamily 1th com\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlockGenotypes g = make_block(c.nall, {c.family});
    ::testing::internal::CaptureStdout();
    BlockConfigs out = enumerate_block(g);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed);
    EXPECT_EQ(out.cfg.n[1], 1);
  }
}

}  // namespace
}  // namespace qt
