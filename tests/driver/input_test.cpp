// Reading the parameters file and the pedigree data file into the tables.
#include <gtest/gtest.h>

#include <vector>

#include "driver/input.h"
#include "driver/run.h"
#include "support/textin.h"
#include "testutil.h"

namespace qt {
namespace {

using testing::ParamsText;
using testing::ScratchDir;

// The result is the number of line ends passed when all the requested ones are found. When the
// stream ends first, it is minus the number found.
TEST(Skipline, CountsLineEndsFromTheReadPosition) {
  ScratchDir dir;
  dir.write("f", "12 rest of line\nwhole line\n34\n");
  TextIn in(dir.path() + "/f");
  EXPECT_EQ(in.read_int("a number"), 12);
  EXPECT_EQ(skipline(in, 2), 2);
  EXPECT_EQ(in.read_int("a number"), 34);
  EXPECT_EQ(skipline(in, 0), 0);
  EXPECT_EQ(skipline(in, 1), 1);
  EXPECT_EQ(skipline(in, 2), 0);  // at the end of the stream
  TextIn again(dir.path() + "/f");
  // Five are asked for but the file holds three line ends, hence -3. By the same rule the 0 above
  // is minus zero lines found.
  EXPECT_EQ(skipline(again, 5), -3);
  // A negative request comes back unchanged.
  EXPECT_EQ(skipline(again, -2), -2);
}

// Values are found by position: label lines are skipped whole even when they are made of digits,
// and a list such as the positions or allele counts goes on over line ends and blank lines until
// it has one entry per marker. A reader that took a label's digits for a value would shift
// everything after it.
TEST(Parameters, LabelsWithDigitsAndValuesSpreadOverLines) {
  ScratchDir dir;
  dir.write("parameters",
            "1 2 3 label with digits\n4 5\n  2   trailing words 7\n6\n"
            "data.txt result.txt ignored words\n8\n1\n9\n4\n10\n"
            "100000\n 300000 \n\n700000 1200000 anything\n11\n2 3\n4 5\n12\n"
            "99\n13\n14\n15\n16\n3\n17\n1\n18\n0.25\n");
  RunParameters r;
  const PedigreeSource src = read_parameters(r, dir.path() + "/parameters");
  // The first two lines are skipped although both hold numbers. FT is the 2 that starts the third,
  // and the 7 after its words is ignored.
  EXPECT_EQ(r.FT, 2);
  EXPECT_EQ(src.name, "data.txt");
  EXPECT_EQ(r.output, "result.txt");
  EXPECT_EQ(r.Indicator, 1);
  // The checks below index the marker tables up to 4, so a wrong count has to stop the test here.
  ASSERT_EQ(r.nmarker, 4);
  EXPECT_EQ(r.mdist[1], 1.0);
  EXPECT_EQ(r.mdist[2], 3.0);
  // Positions are held in units of 100000, so 1200000 becomes 12. The table starts at index 1.
  EXPECT_EQ(r.mdist[4], 12.0);
  EXPECT_EQ(r.numall[1], 2);
  EXPECT_EQ(r.numall[4], 5);
  EXPECT_EQ(r.permu, 99);
  EXPECT_EQ(src.nindiv, 14);
  EXPECT_EQ(r.block, 3);
  EXPECT_EQ(r.INDM, 1);
  EXPECT_EQ(r.alpha, 0.25);
}

// With the switch INDM at 0 no alpha is needed: the file may stop right after that digit, and
// alpha stays 0.
TEST(Parameters, WithoutMergingTheFileMayEndAfterTheSwitch) {
  ScratchDir dir;
  ParamsText p;
  std::string text = p.text();
  text.pop_back();  // no final line end either
  dir.write("parameters", text);
  RunParameters r;
  read_parameters(r, dir.path() + "/parameters");
  EXPECT_EQ(r.INDM, 0);
  EXPECT_EQ(r.alpha, 0.0);
  EXPECT_EQ(r.block, 5);
}

TEST(Driver, PositionsAreRebasedOnTheFirstMarker) {
  ScratchDir dir;
  dir.write("parameters", ParamsText().text());
  RunParameters r;
  read_parameters(r, dir.path() + "/parameters");
  EXPECT_EQ(r.mdist[1], 1.0);  // 100000 is held as 1 before rebasing
  // Must come after read_parameters, as it shifts the positions read there: the first marker goes
  // from 1 to 0 and the others keep their distance from it. In this setup the points in loc1 fall
  // on the markers, one each.
  set_points(r);
  EXPECT_EQ(r.npoint, 3);
  const double want[] = {0, 2, 6};
  for (int m = 1; m <= 3; ++m) {
    EXPECT_EQ(r.mdist[m], want[m - 1]);
    EXPECT_EQ(r.loc1[m], want[m - 1]);
  }
}

// A member line of family `fam` with trait t and genotype 0/1 everywhere.
std::string member(int fam, double t, int markers = 3) {
  // Every line has individual number 1 and parents 0 0, so tests built on it show that a member's
  // part in the family comes from its place among the family's lines, not from these columns.
  std::string s = std::to_string(fam) + " 1 0 0 " + std::to_string(t);
  for (int m = 0; m < markers; ++m) s += " 0 1";
  return s + "\n";
}

// Writes one member line for each entry of numbers, below a header whose digits must not be read
// as data. Rows beyond the end of traits get trait 0. nindiv may be smaller than the number of
// rows, to test that reading stops there.
Sample read_families(const std::vector<int>& numbers, int nindiv, std::vector<double> traits = {}) {
  ScratchDir dir;
  ParamsText p;
  p.nindiv = nindiv;
  std::string ped = "header line 1 2 3\n";
  for (std::size_t r = 0; r < numbers.size(); ++r)
    ped += member(numbers[r], r < traits.size() ? traits[r] : 0.0);
  dir.write("ped.dat", ped);
  dir.write("parameters", p.text());
  RunParameters r;
  read_parameters(r, dir.path() + "/parameters");
  // The source is built by hand so that its path leads into the scratch folder. The one
  // read_parameters returns is dropped.
  return read_pedigree(PedigreeSource{dir.path() + "/ped.dat", nindiv}, r);
}

TEST(Pedigree, FamiliesAreRunsOfEqualNumbers) {
  struct Case {
    std::vector<int> numbers;
    int nindiv;
    std::vector<int> numch;
    int maxnumch;
  };
  // The first two lines of a run are the parents, so a run of 3 gives one offspring and a run of 4
  // gives two. In the second case number 1 returns after 2 and opens a third family instead of
  // joining the first.
  const Case cases[] = {
      {{7, 7, 7, 3, 3, 3, 3}, 7, {1, 2}, 2},
      {{1, 1, 1, 2, 2, 2, 1, 1, 1}, 9, {1, 1, 1}, 1},
      {{-1, -1, -1, -1, 4, 4, 4}, 7, {2, 1}, 2},           // a first family numbered -1 counts
      {{5, 5, 5, 5, 5, 6, 6}, 5, {3}, 3},                  // lines after nindiv are ignored
  };
  for (const Case& c : cases) {
    const Sample s = read_families(c.numbers, c.nindiv);
    ASSERT_EQ(s.families, static_cast<int>(c.numch.size()));
    for (int i = 1; i <= s.families; ++i) EXPECT_EQ(s.numch[i], c.numch[i - 1]) << "family " << i;
    EXPECT_EQ(s.maxnumch, c.maxnumch);
  }
}

// Lines are taken in order as father, mother, then offspring. The blank line between them is
// passed over and does not use up one of the 4 individuals. Tables are indexed from 1 by family,
// offspring where there is one, and marker; -1 is stored as it stands.
TEST(Pedigree, GenotypesAndTraitsLandInTheirTables) {
  ScratchDir dir;
  ParamsText p;
  p.nindiv = 4;
  dir.write("parameters", p.text());
  dir.write("ped.dat",
            "famid id fa mo trait m1a m1b m2a m2b m3a m3b\n"
            "9 1 0 0 5.5 1 0 -1 -1 0 0\n"
            "9 2 0 0 -9 0 0 1 1 -1 1\n"
            "\n"
            "9 3 1 2 1.25 0 1 1 0 1 1\n"
            "9 4 1 2 -2.5 1 0 0 1 0 -1\n");
  RunParameters r;
  read_parameters(r, dir.path() + "/parameters");
  const Sample s = read_pedigree(PedigreeSource{dir.path() + "/ped.dat", 4}, r);
  ASSERT_EQ(s.families, 1);
  EXPECT_EQ(s.numch[1], 2);
  EXPECT_EQ(s.father1[1][1], 1);
  EXPECT_EQ(s.father2[1][1], 0);
  EXPECT_EQ(s.father1[1][2], -1);
  EXPECT_EQ(s.mother1[1][3], -1);
  EXPECT_EQ(s.mother2[1][3], 1);
  EXPECT_EQ(s.child1[1][2][1], 1);
  EXPECT_EQ(s.child2[1][2][3], -1);
  EXPECT_EQ(s.y[1][1], 1.25);
  EXPECT_EQ(s.y[1][2], -2.5);
}

TEST(Pedigree, AllelesOfEveryCountAreReadInFull) {
  // The reader keeps alleles in two bytes up to 32768 alleles a marker and
  // in four past that; the largest codes and -1 survive either way.
  const struct {
    // Allele counts of markers 1 to 3. The largest code is the count less one, so 32768 alleles
    // end at 32767, the last value a signed two-byte integer holds, and 32769 need one more.
    const char* alleles;
    int top1, top2;
  } cases[] = {{"2 32768 2", 32767, 1}, {"2 32769 2", 32768, 1}, {"2 2000000 70000", 1999999, 69999}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alleles);
    ScratchDir dir;
    ParamsText p;
    p.nindiv = 3;
    p.alleles = c.alleles;
    dir.write("parameters", p.text());
    dir.write("ped.dat", "famid id fa mo trait m1a m1b m2a m2b m3a m3b\n"
                         "4 1 0 0 0 1 0 " + std::to_string(c.top1) + " -1 0 " + std::to_string(c.top2) + "\n"
                         "4 2 0 0 0 0 0 0 1 -1 0\n"
                         "4 3 1 2 7 1 0 " + std::to_string(c.top1) + " 0 -1 -1\n");
    RunParameters r;
    read_parameters(r, dir.path() + "/parameters");
    const Sample s = read_pedigree(PedigreeSource{dir.path() + "/ped.dat", 3}, r);
    ASSERT_EQ(s.families, 1);
    EXPECT_EQ(s.father1[1][2], c.top1);
    EXPECT_EQ(s.father2[1][2], -1);
    EXPECT_EQ(s.father2[1][3], c.top2);
    EXPECT_EQ(s.mother2[1][2], 1);
    EXPECT_EQ(s.child1[1][1][2], c.top1);
    EXPECT_EQ(s.child2[1][1][3], -1);
    EXPECT_EQ(s.y[1][1], 7);
  }
}

// Member lines read in one pass when they have the usual shape (one-digit
// alleles and -1, single spaces) and field by field otherwise: every other
// spelling of the same values reads the same.
TEST(Pedigree, EverySpellingOfAMemberLineReadsTheSame) {
  const struct {
    const char* father;  // the father's line; markers of 2, 2 and 12 alleles
    // First and second allele at markers 1 to 3, held from index 0, hence the k - 1 below.
    int first[3], second[3];
  } cases[] = {
      {"9 1 0 0 0 1 0 -1 -1 0 11", {1, -1, 0}, {0, -1, 11}},
      {"9 1 0 0 0\t1 0\t-1 -1  0 11", {1, -1, 0}, {0, -1, 11}},
      {"  9 1 0 0 0 +1 01 -1 0 10 -1  \r", {1, -1, 10}, {1, 0, -1}},
      {"9 1 0 0 0 1 0 0 0 1 -0\r", {1, 0, 1}, {0, 0, 0}},
      {"+9 01 0 0 -0.0e1 0 1 1 0 9 1\v", {0, 1, 9}, {1, 0, 1}},
      {"9 1 0 0 0 1 0 -1 -1 0 1", {1, -1, 0}, {0, -1, 1}},   // the line ends right after an allele
      {"9 1 0 0 0 1 0 -1 -1 0 -1", {1, -1, 0}, {0, -1, -1}},  // ... after a missing one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.father);
    ScratchDir dir;
    ParamsText p;
    p.nindiv = 3;
    p.alleles = "2 2 12";
    dir.write("parameters", p.text());
    dir.write("ped.dat", std::string("famid id fa mo trait m1a m1b m2a m2b m3a m3b\n") + c.father +
                             "\n"
                             "9 2 0 0 0 0 0 0 1 -1 0\n"
                             "9 3 1 2 +2.5e0 1 0 1 0 -1 -1\n");
    RunParameters r;
    read_parameters(r, dir.path() + "/parameters");
    const Sample s = read_pedigree(PedigreeSource{dir.path() + "/ped.dat", 3}, r);
    // Also checks the family number: "+9" must equal the plain 9 of the next two lines, or the
    // father would become a family of his own.
    ASSERT_EQ(s.families, 1);
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(s.father1[1][k], c.first[k - 1]) << "marker " << k;
      EXPECT_EQ(s.father2[1][k], c.second[k - 1]) << "marker " << k;
    }
    // The mother's and offspring's lines are the same in each case. Right values here show that
    // the reader left the father's line at its end, whatever blanks or control characters closed
    // it.
    EXPECT_EQ(s.mother2[1][2], 1);
    EXPECT_EQ(s.mother1[1][3], -1);
    EXPECT_EQ(s.child1[1][1][1], 1);
    EXPECT_EQ(s.child2[1][1][3], -1);
    EXPECT_EQ(s.y[1][1], 2.5);
  }
}

// The mean is (1 + 2 + 6) / 3 = 3, which gives -2, -1 and 3. Centring within each family would
// give -0.5, 0.5 and 0 instead, and the large parental values would show at once if they were
// counted.
TEST(Pedigree, CentringUsesTheOffspringOfAllFamilies) {
  // Offspring traits 1, 2 (family 1) and 6 (family 2); the parents' values
  // take no part.
  Sample s = read_families({1, 1, 1, 1, 2, 2, 2}, 7, {100, 200, 1, 2, 300, 400, 6});
  centre_traits(s);
  EXPECT_EQ(s.y[1][1], -2);
  EXPECT_EQ(s.y[1][2], -1);
  EXPECT_EQ(s.y[2][1], 3);
}

}  // namespace
}  // namespace qt
