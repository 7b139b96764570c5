// Mendelian consistency of one family at one marker, and what is blanked.
#include <gtest/gtest.h>

#include "markers.h"
#include "mendel.h"

namespace qt::import {
namespace {

TEST(ImportMendel, TableOfFamilies) {
  struct Case {
    int K;
    int f1, f2, m1, m2;
    std::vector<int> children;  // two alleles each
    bool explained;
    const char* what;
  };
  const std::vector<Case> cases = {
      {2, 0, 1, 0, 1, {0, 1, 1, 1, 0, 0}, true, "heterozygous parents explain every child"},
      {2, 0, 0, 0, 0, {0, 1}, false, "a child allele neither parent carries"},
      {2, 0, 1, 0, 0, {1, 1}, false, "both copies of allele 1 from the father alone"},
      {2, -1, -1, 0, 0, {1, 1}, false, "the mother cannot give allele 1, whatever the father"},
      {2, -1, -1, 0, 0, {0, 1}, true, "an untyped father may carry allele 1"},
      {4, -1, -1, 0, 0, {0, 1, 0, 2, 0, 3}, false, "each child alone fits, but the father cannot carry 1, 2 and 3"},
      {4, -1, -1, 0, 0, {0, 1, 0, 2}, true, "an untyped father 1/2"},
      {3, -1, 0, 1, 1, {1, 2, 0, 1}, true, "a father with one known allele: 0/2"},
      {3, -1, 0, 1, 1, {1, 2, 2, 1, 1, 1}, false, "father 0/? cannot give 2 and 1 and be 0/2 at once"},
      {2, 0, 0, 1, 1, {-1, -1}, true, "a child with both alleles missing restricts nothing"},
      {3, 0, 0, 1, 1, {-1, 2}, false, "a known child allele that neither parent carries"},
      {3, 0, 0, 1, 1, {1, -1}, true, "a known child allele from the mother"},
      {3, 0, 2, 1, 1, {2, 1}, true, "a multi-allelic marker"},
      {2, -1, -1, -1, -1, {0, 0, 1, 1, 0, 1}, true, "untyped parents 0/1 and 0/1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(explained(c.K, c.f1, c.f2, c.m1, c.m2, c.children), c.explained) << c.what;
}

// Family 1: father 0, mother 1, one child; family 2 shares the mother.
// Variant 1 is consistent; variant 2 has an error in family 1 only, and
// blanking it leaves allele "T" unseen, so variant 2 keeps two alleles of
// three and variant 3 (monomorphic once family 1 is blanked) is dropped.
TEST(ImportMendel, FoundPerFamilyAndMarkerAndBlanked) {
  Families fam;
  int row = 0;
  for (const char* id : {"f", "m", "c", "g", "d"}) fam.members.push_back({"F", id, row, row}), ++row;
  fam.families = {{"F", 0, 1, {2}}, {"F", 3, 1, {4}}};
  std::vector<Variant> v(3);
  v[0].alleles = {"A", "G"};
  v[0].calls = {0, 1, 0, 0, 0, 1, 1, 1, 0, 1};
  v[1].alleles = {"C", "G", "T"};
  v[1].calls = {0, 0, 0, 1, 2, 2, 1, 1, 0, 1};
  v[2].alleles = {"A", "C"};
  v[2].calls = {0, 0, 0, 0, 1, 1, 0, 0, 0, 0};
  const std::vector<MendelError> errors = find_mendel_errors(fam, v);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].family, 0);
  EXPECT_EQ(errors[0].variant, 1);
  EXPECT_EQ(errors[1].family, 0);
  EXPECT_EQ(errors[1].variant, 2);

  const Blanked blanked = {{0, 1}, {0, 2}};
  // Founders f, m and g carry C and G three times each: the tie goes by name.
  const std::vector<Marker> markers = choose_markers(fam, v, blanked, {0, 1, 3});
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(markers[0].variant, 0);
  EXPECT_EQ(markers[1].variant, 1);
  EXPECT_EQ(markers[1].alleles, (std::vector<std::string>{"C", "G"}));
  EXPECT_EQ(markers[1].code_of, (std::vector<int>{0, 1, -1}));
}

// Codes follow the founders' allele counts, not the input's order: with the
// alleles listed as T, C, A and the founders carrying C twice, A and T once
// each, C is 0, then A before T by name; the offspring's T/T does not count.
// Listed the other way round, the same calls give the same codes.
TEST(ImportMarkers, CodedByFounderCountThenName) {
  Families fam;
  int row = 0;
  for (const char* id : {"f", "m", "c"}) fam.members.push_back({"F", id, row, row}), ++row;
  fam.families = {{"F", 0, 1, {2}}};
  std::vector<Variant> v(2);
  v[0].alleles = {"T", "C", "A"};
  v[0].calls = {1, 2, 1, 0, 0, 0};  // f C/A, m C/T, c T/T
  v[1].alleles = {"A", "C", "T"};
  v[1].calls = {1, 0, 1, 2, 2, 2};
  const std::vector<Marker> markers = choose_markers(fam, v, {}, {0, 1});
  ASSERT_EQ(markers.size(), 2u);
  for (const Marker& m : markers) EXPECT_EQ(m.alleles, (std::vector<std::string>{"C", "A", "T"}));
  EXPECT_EQ(markers[0].code_of, (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(markers[1].code_of, (std::vector<int>{1, 0, 2}));
  // Equal counts: by name.
  v.resize(1);
  v[0].alleles = {"G", "A"};
  v[0].calls = {0, 1, 0, 1, 0, 0};
  EXPECT_EQ(choose_markers(fam, v, {}, {0, 1})[0].alleles, (std::vector<std::string>{"A", "G"}));
}

}  // namespace
}  // namespace qt::import
