// Nuclear families from a general pedigree, worked out by hand.
#include <gtest/gtest.h>

#include "error.h"
#include "families.h"
#include "import.h"
#include "pedigree.h"

namespace qt::import {
namespace {

Pedigree pedigree(const std::vector<std::vector<std::string>>& lines) {
  Pedigree ped;
  ped.file = "test.fam";
  long line = 0;
  for (const auto& f : lines) add_person(ped, f, ++line, TraitRules{});
  check_pedigree(ped);
  return ped;
}

std::vector<std::string> iids(const Families& fam, const std::vector<int>& members) {
  std::vector<std::string> out;
  for (int m : members) out.push_back(fam.members[m].iid);
  return out;
}

// Three generations: G1 x G2 have F (phenotyped) and U (not); F x M have K1
// (phenotyped), K2 (no trait) and K5 (phenotyped, not genotyped); F x X,
// where X has no pedigree line, have K3; K4 has only a father.  Q1 x Q2 have
// no phenotyped offspring.  M has no genotypes.
TEST(ImportFamilies, ThreeGenerationsWithMissingParentsAndUnphenotypedOffspring) {
  const Pedigree ped = pedigree({
      {"P", "G1", "0", "0", "1", "-9"},  {"P", "G2", "0", "0", "2", "-9"},
      {"P", "F", "G1", "G2", "1", "0.7"}, {"P", "U", "G1", "G2", "2", "-9"},
      {"P", "M", "0", "0", "2", "-9"},   {"P", "K1", "F", "M", "1", "1.2"},
      {"P", "K2", "F", "M", "2", "NA"},  {"P", "K3", "F", "X", "1", "0.3"},
      {"P", "K4", "F", "0", "2", "0.9"}, {"P", "K5", "F", "M", "2", "0.1"},
      {"Q", "Q1", "0", "0", "1", "-9"},  {"Q", "Q2", "0", "0", "2", "-9"},
      {"Q", "Q3", "Q1", "Q2", "1", "-9"},
  });
  std::vector<int> column(ped.people.size());
  for (std::size_t p = 0; p < column.size(); ++p) column[p] = static_cast<int>(p);
  column[ped.find("P", "M")] = -1;
  column[ped.find("P", "K5")] = -1;

  const Families fam = build_families(ped, column);
  ASSERT_EQ(fam.families.size(), 3u);
  const std::vector<std::vector<std::string>> expected = {
      {"G1", "G2", "F"}, {"F", "M", "K1"}, {"F", "X", "K3"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Family& f = fam.families[i];
    std::vector<std::string> got = iids(fam, {f.father, f.mother});
    const std::vector<std::string> kids = iids(fam, f.offspring);
    got.insert(got.end(), kids.begin(), kids.end());
    EXPECT_EQ(got, expected[i]) << "family " << i + 1;
    EXPECT_EQ(f.fid, "P");
  }
  // F is the same member as offspring of family 1 and father of 2 and 3.
  EXPECT_EQ(fam.families[0].offspring[0], fam.families[1].father);
  EXPECT_EQ(fam.families[1].father, fam.families[2].father);
  // X has no pedigree line and M no genotypes: both are written missing.
  const Member& x = fam.members[fam.families[2].mother];
  EXPECT_EQ(x.person, -1);
  EXPECT_EQ(x.column, -1);
  const Member& m = fam.members[fam.families[1].mother];
  EXPECT_EQ(m.person, ped.find("P", "M"));
  EXPECT_EQ(m.column, -1);

  EXPECT_EQ(fam.no_trait, 3);            // U, K2, Q3
  EXPECT_EQ(fam.one_parent_unknown, 1);  // K4
  EXPECT_EQ(fam.untyped_offspring, 1);   // K5
  EXPECT_EQ(fam.absent_parents, 1);      // X
  EXPECT_EQ(fam.untyped_parents, 1);     // M
}

// Families are ordered by their first phenotyped offspring, offspring by
// pedigree line, and the same IDs in two FIDs are two people.
TEST(ImportFamilies, OrderFollowsTheFirstPhenotypedOffspring) {
  const Pedigree ped = pedigree({
      {"B", "c1", "f", "m", "1", "-9"},  // no trait: does not open family B
      {"A", "c1", "f", "m", "1", "2"},
      {"B", "c2", "f", "m", "2", "3"},
      {"A", "c2", "f", "m", "2", "4"},
  });
  const Families fam = build_families(ped, {0, 1, 2, 3});
  ASSERT_EQ(fam.families.size(), 2u);
  EXPECT_EQ(fam.families[0].fid, "A");
  EXPECT_EQ(iids(fam, fam.families[0].offspring), (std::vector<std::string>{"c1", "c2"}));
  EXPECT_EQ(fam.families[1].fid, "B");
  EXPECT_EQ(iids(fam, fam.families[1].offspring), (std::vector<std::string>{"c2"}));
  EXPECT_NE(fam.families[0].father, fam.families[1].father);
  EXPECT_EQ(fam.absent_parents, 4);
}

TEST(ImportPedigree, RejectsInconsistentLines) {
  struct Case {
    std::vector<std::vector<std::string>> lines;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{{"F", "a", "0", "0", "1"}}, "test.fam:1: expected 6 fields (family, individual, father, mother, sex, trait), found 5"},
      {{{"F", "a", "0", "0", "1", "tall"}}, "test.fam:1: expected a trait value (a number, or -9 or NA for none), found \"tall\""},
      {{{"F", "a", "0", "0", "1", "1"}, {"F", "a", "0", "0", "1", "2"}},
       "test.fam:2: expected each individual once, found family \"F\" individual \"a\" again (first on line 1)"},
      {{{"F", "a", "p", "p", "1", "1"}}, "test.fam:1: expected different IDs for father and mother, found \"p\" for both in family \"F\""},
      {{{"F", "a", "a", "m", "1", "1"}}, "test.fam:1: expected parents other than the individual itself, found \"a\" as its own parent in family \"F\""},
      {{{"F", "f", "0", "0", "2", "-9"}, {"F", "c", "f", "m", "1", "1"}},
       "test.fam:2: expected a male father, found \"f\", the father of \"c\", coded female (sex 2 on line 1) in family \"F\""},
      {{{"F", "m", "0", "0", "1", "-9"}, {"F", "c", "f", "m", "1", "1"}},
       "test.fam:2: expected a female mother, found \"m\", the mother of \"c\", coded male (sex 1 on line 1) in family \"F\""},
      {{{"F", "c", "p", "q", "0", "1"}, {"F", "d", "q", "r", "0", "1"}},
       "test.fam:2: expected each parent to be a father or a mother, found \"q\" as the father of \"d\" and the mother of someone on line 1 in family \"F\""},
      // a's father is b, b's mother is c, c's father is a.
      {{{"F", "a", "b", "x", "0", "1"}, {"F", "b", "y", "c", "0", "1"}, {"F", "c", "a", "z", "0", "1"}},
       "test.fam:1: expected a pedigree without cycles, found \"a\" as their own ancestor (a -> b -> c -> a, each followed by a parent) in family \"F\""},
  };
  for (const Case& c : cases) {
    try {
      pedigree(c.lines);
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const ImportError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

// A VCF sample is matched by IID, or by FID_IID when the IID is not unique.
TEST(ImportSamples, ByIidOrByFidAndIid) {
  const Pedigree ped = pedigree({
      {"F1", "a", "0", "0", "1", "1"}, {"F1", "x", "0", "0", "1", "1"},
      {"F2", "x", "0", "0", "1", "1"}, {"F2", "b", "0", "0", "1", "1"},
  });
  const std::vector<int> column = match_samples(ped, {"b", "x", "F2_x", "a", "other"});
  EXPECT_EQ(column, (std::vector<int>{3, -1, 2, 0}));
}

}  // namespace
}  // namespace qt::import
