// The parameters file's reader: the values, or the first fault with its
// place, as a value (the run and collect word it each in their own way).
#include "driver/parameters_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "testutil.h"

namespace qt {
namespace {

using testing::ParamsText;
using V = ParametersValue;
using Kind = ParametersFault::Kind;

TEST(ParseParameters, ReadsEveryValueAfterItsLabelLines) {
  ParamsText t;
  t.FT = 2;
  t.alleles = "2 3 2";
  t.block = 4;
  t.INDM = 1;
  t.alpha = "0.05";
  // Values may span lines: the positions on three lines move every later
  // value down two lines.
  t.positions = "100000\n300000\n700000";
  const ParametersRead read = parse_parameters(t.text());
  ASSERT_TRUE(read.values.has_value());
  const ParametersValues& v = *read.values;
  EXPECT_EQ(v.FT, 2);
  EXPECT_EQ(v.pedigree_file, "ped.dat");
  EXPECT_EQ(v.output, "out.txt");
  EXPECT_EQ(v.output_line, 5);
  EXPECT_EQ(v.Indicator, 0);
  EXPECT_EQ(v.nmarker(), 3);
  EXPECT_EQ(v.positions, (std::vector<double>{100000, 300000, 700000}));
  EXPECT_EQ(v.alleles, (std::vector<int>{2, 3, 2}));
  EXPECT_EQ(v.permu, 10);
  EXPECT_EQ(v.nindiv, 6);
  EXPECT_EQ(v.block, 4);
  EXPECT_EQ(v.INDM, 1);
  EXPECT_EQ(v.alpha, 0.05);
}

// Without the test, markers may share one position and no permutations are
// asked for; without merging there is no cut-off line.
TEST(ParseParameters, EstimationOnlyTakesOnePositionAndNoPermutations) {
  ParamsText t;
  t.FT = 1;
  t.positions = "0 0 0";
  t.permu = 0;
  const ParametersRead read = parse_parameters(t.text());
  ASSERT_TRUE(read.values.has_value());
  EXPECT_EQ(read.values->permu, 0);
  EXPECT_EQ(read.values->positions, (std::vector<double>{0, 0, 0}));
}

struct FaultCase {
  const char* name;
  std::function<void(ParamsText&)> edit;
  std::function<std::string(std::string)> raw;  // change to the whole text
  Kind kind;
  V value;
  int marker;
  long line;
  const char* field;
  bool at_end;
  std::optional<int> lowest;
  double position, previous;
};

void keep(ParamsText&) {}
std::string same(std::string s) { return s; }

// Lines of ParamsText: 3 the analysis type, 5 the names, 7 the indicator,
// 9 the marker count, 11 the positions, 13 the allele counts, 15 the
// permutations, 17 the member lines, 20 the block, 22 merging, 24 the cut-off.
const FaultCase kFaults[] = {
    {"an empty file", keep, [](std::string) { return std::string(); }, Kind::bad_value, V::analysis_type, 0, 1, "",
     true, std::nullopt, 0, 0},
    {"the analysis type a word", [](ParamsText& p) { p.FT = 0; }, [](std::string s) { return testing::replace_first(s, "type:\n0", "type:\ntwo"); },
     Kind::bad_value, V::analysis_type, 0, 3, "two", false, std::nullopt, 0, 0},
    {"no output name", keep, [](std::string s) { return s.substr(0, s.find(" out.txt")); }, Kind::bad_value,
     V::output_file, 0, 5, "", true, std::nullopt, 0, 0},
    {"the marker count a real", keep, [](std::string s) { return testing::replace_first(s, "markers:\n3", "markers:\n3.0"); },
     Kind::bad_value, V::markers, 0, 9, "3.0", false, 1, 0, 0},
    {"a position not a number", [](ParamsText& p) { p.positions = "100000 3e5x 700000"; }, same, Kind::bad_value,
     V::position, 2, 11, "3e5x", false, std::nullopt, 0, 0},
    {"positions out of map order", [](ParamsText& p) { p.positions = "100000 700000 300000"; }, same,
     Kind::out_of_map_order, V::position, 3, 11, "", false, std::nullopt, 300000, 700000},
    {"the test's markers at one position", [](ParamsText& p) { p.FT = 2; p.positions = "5 5 5"; }, same,
     Kind::one_position, V::position, 3, 11, "", false, std::nullopt, 5, 0},
    {"more markers than the values bear out", keep,
     [](std::string s) { return testing::replace_first(s, "markers:\n3", "markers:\n280300000"); }, Kind::bad_value,
     V::position, 4, 12, "Alleles:", false, std::nullopt, 0, 0},
    {"an allele count of 0", [](ParamsText& p) { p.alleles = "2 0 2"; }, same, Kind::bad_value, V::allele_count, 2,
     13, "0", false, 1, 0, 0},
    {"no permutations with the test", [](ParamsText& p) { p.FT = 2; p.permu = 0; }, same, Kind::bad_value,
     V::permutations, 0, 15, "0", false, 1, 0, 0},
    {"two member lines", [](ParamsText& p) { p.nindiv = 2; }, same, Kind::bad_value, V::members, 0, 17, "2", false, 3,
     0, 0},
    {"a block of 0 markers", [](ParamsText& p) { p.block = 0; }, same, Kind::bad_value, V::block, 0, 20, "0", false,
     1, 0, 0},
    {"the merging switch a word", keep, [](std::string s) { return testing::replace_first(s, "Merge:\n0", "Merge:\nyes"); },
     Kind::bad_value, V::merging, 0, 22, "yes", false, std::nullopt, 0, 0},
    {"a cut-off not finite", [](ParamsText& p) { p.INDM = 1; p.alpha = "nan"; }, same, Kind::bad_value, V::cut_off,
     0, 24, "nan", false, std::nullopt, 0, 0},
    // "Cut-off:\n\n": the blank line 24 is passed over, the file ends on line 25.
    {"no cut-off", [](ParamsText& p) { p.INDM = 1; p.alpha = ""; }, same, Kind::bad_value, V::cut_off, 0, 25, "",
     true, std::nullopt, 0, 0},
};

TEST(ParseParameters, GivesTheFirstFaultWithItsPlace) {
  for (const FaultCase& c : kFaults) {
    SCOPED_TRACE(c.name);
    ParamsText t;
    c.edit(t);
    const ParametersRead read = parse_parameters(c.raw(t.text()));
    ASSERT_FALSE(read.values.has_value());
    const ParametersFault& f = read.fault;
    EXPECT_EQ(f.kind, c.kind);
    EXPECT_EQ(f.value, c.value);
    EXPECT_EQ(f.marker, c.marker);
    EXPECT_EQ(f.line, c.line);
    if (c.kind == Kind::bad_value) {
      EXPECT_EQ(f.field, c.field);
      EXPECT_EQ(f.at_end, c.at_end);
      EXPECT_EQ(f.lowest, c.lowest);
    } else {
      EXPECT_EQ(f.position, c.position);
      if (c.kind == Kind::out_of_map_order) {
        EXPECT_EQ(f.previous, c.previous);
      }
    }
  }
}

}  // namespace
}  // namespace qt
