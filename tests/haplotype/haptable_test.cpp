// The haplotype table file: its exact layout, reading it back, and the runs
// that end on a table that cannot be written or has been cut short.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "haplotype/haptable.h"
#include "phase/table_builder.h"
#include "testutil.h"

namespace qt {
namespace {

using testing::Config;
using testing::configs_of;
using testing::make_table;
using testing::ScratchDir;

// Three markers, three haplotypes, two families; the second family has a
// single configuration.
const char* kExample =
    "No. of total haplotypes:\n"
    " 3\n"
    "Haplotype No.        frequency\n"
    "           1  0 1 0   0.500000\n"
    "           2  1 1 0   0.312500\n"
    "           3  0 0 1   0.187500\n"
    "Then following are the family No. and the number of compatable haplotype groups;\n"
    " Next line: the haplotype numbers of father and mother in each compatable group\n"
    "1 2\n"
    "   1    2    1    3\n"
    "   3    2    1    1\n"
    "2 1\n"
    "   1    1    2    3\n";

// In-memory twin of kExample. Configurations hold haplotype numbers counted from 1, so {1, 2, 1,
// 3} names rows 1, 2, 1 and 3 of the list. The frequencies are 1/2, 5/16 and 3/16, which six
// decimals and a double both hold exactly, so writing and reading lose nothing.
HapTable example_table() {
  return make_table({{0, 1, 0}, {1, 1, 0}, {0, 0, 1}}, {0.5, 0.3125, 0.1875},
                    {{{1, 2, 1, 3}, {3, 2, 1, 1}}, {{1, 1, 2, 3}}});
}

// The table counts haplotypes and markers from 1, the nested vectors from 0, hence the k - 1 and m
// - 1. The size check comes first because the loop runs to t.N and would index past want if the
// table had more rows. A failed ASSERT leaves only this helper; the calling test goes on.
void expect_alleles(const HapTable& t, const std::vector<std::vector<int>>& want) {
  ASSERT_EQ(t.N, static_cast<int>(want.size()));
  for (int k = 1; k <= t.N; ++k)
    for (int m = 1; m <= static_cast<int>(want[k - 1].size()); ++m)
      EXPECT_EQ(t.alleles[k][m], want[k - 1][m - 1]) << "haplotype " << k << " marker " << m;
}

TEST(HapTable, WritesTheSmallExampleByteForByte) {
  ScratchDir dir;
  const HapTable t = example_table();
  write_haptable(dir.path() + "/result.txt", t, 3);
  EXPECT_EQ(dir.read("result.txt"), kExample);
}

// text read as a table: kExample's haplotypes, frequencies and families.
void expect_example_read_from(const std::string& text) {
  ScratchDir dir;
  dir.write("result.txt", text);
  // The file states the number of haplotypes but neither the number of families nor of markers, so
  // the reader is given both: 2 families, 3 markers.
  const HapTable t = read_haptable(dir.path() + "/result.txt", 2, 3);
  expect_alleles(t, {{0, 1, 0}, {1, 1, 0}, {0, 0, 1}});
  EXPECT_EQ(t.freq[1], 0.5);
  EXPECT_EQ(t.freq[2], 0.3125);
  EXPECT_EQ(t.freq[3], 0.1875);
  const std::vector<std::vector<Config>> want = {{{1, 2, 1, 3}, {3, 2, 1, 1}}, {{1, 1, 2, 3}}};
  EXPECT_EQ(configs_of(t), want);
}

TEST(HapTable, ReadsTheSmallExampleBack) { expect_example_read_from(kExample); }

// The rows of the haplotypes read the same however their fields are
// spaced and spelt, as whitespace-separated fields.
TEST(HapTable, ReadsRowsSpeltOtherwise) {
  std::string text = kExample;
  // Row 1 gets tabs, a plus sign, a zero written 00, an exponent and a carriage return before the
  // newline; it must still read as alleles 0 1 0 with frequency 0.5. Row 3 keeps its usual
  // spelling, so both forms meet in one file.
  text = testing::replace_first(text, "           1  0 1 0   0.500000", "1\t0 +1 00\t5e-1 \r");
  text = testing::replace_first(text, "           2  1 1 0   0.312500", "  +2 1   1  0 0.3125\t");
  expect_example_read_from(text);
}

// One table to write and read again. All rows of alleles need the same length, and there must be
// at least one, because the test takes the number of markers from the first row. freq and
// read_freq are kept apart since six decimals can change a value.
struct RoundTrip {
  const char* name;
  std::vector<std::vector<int>> alleles;
  std::vector<double> freq;
  std::vector<std::vector<Config>> families;
  std::vector<std::string> lines;  // lines the file must hold
  std::vector<double> read_freq;   // the frequencies as read back
};

// In the rounding case 0.4999996 is written as 0.500000 and 0.0000004 as 0.000000, so they come
// back as 0.5 and 0. Haplotype 3 keeps its row even at a printed frequency of zero, and the
// configurations still refer to it by number.
const RoundTrip kRoundTrips[] = {
    {"allele codes of two digits are written in full",
     {{10, 0, 12}, {3, 11, 0}},
     {0.75, 0.25},
     {{{1, 2, 2, 1}}},
     {"           1  10 0 12   0.750000", "           2  3 11 0   0.250000"},
     {0.75, 0.25}},
    {"codes past one byte (markers of more than 256 alleles) are kept in full",
     {{255, 0, 256}, {1, 70000, 0}},
     {0.75, 0.25},
     {{{1, 2, 2, 1}}},
     {"           1  255 0 256   0.750000", "           2  1 70000 0   0.250000"},
     {0.75, 0.25}},
    {"one haplotype, one configuration",
     {{0, 1}},
     {1.0},
     {{{1, 1, 1, 1}}, {{1, 1, 1, 1}}},
     {" 1", "           1  0 1   1.000000", "1 1", "2 1", "   1    1    1    1"},
     {1.0}},
    {"frequencies are rounded to six decimals",
     {{0, 0}, {0, 1}, {1, 1}},
     {0.5, 0.4999996, 0.0000004},
     {{{1, 2, 3, 3}, {2, 1, 3, 3}}},
     {"           2  0 1   0.500000", "           3  1 1   0.000000"},
     {0.5, 0.5, 0.0}},
};

// Splits at newlines and drops the newline itself. Empty lines are kept, but text after the last
// newline is not returned: "a\n\nb" gives "a" and "". A last line therefore counts only when it is
// terminated.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
    out.push_back(text.substr(from, at - from));
  return out;
}

TEST(HapTable, RoundTrips) {
  for (const RoundTrip& c : kRoundTrips) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const HapTable t = make_table(c.alleles, c.freq, c.families);
    const int M = static_cast<int>(c.alleles[0].size());
    write_haptable(dir.path() + "/result.txt", t, M);
    const std::vector<std::string> lines = lines_of(dir.read("result.txt"));
    // Looks only for the presence of whole lines, not their place or order; the byte-for-byte test
    // above covers the order on the small example.
    for (const std::string& line : c.lines)
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << "missing line '" << line << "'";

    const HapTable back = read_haptable(dir.path() + "/result.txt", static_cast<int>(c.families.size()), M);
    expect_alleles(back, c.alleles);
    // Exact comparison works because the expected values, such as 0.75 or 0.5, are binary
    // fractions that survive the decimal text unchanged.
    for (int k = 1; k <= back.N; ++k) EXPECT_EQ(back.freq[k], c.read_freq[k - 1]) << "haplotype " << k;
    EXPECT_EQ(configs_of(back), c.families);
  }
}

TEST(HapTable, MoreThan9999HaplotypesWidenTheConfigurationFields) {
  const int N = 10002;
  std::vector<std::vector<int>> alleles;
  // Each k gets its own allele pair, so a row read into the wrong place shows up: 9999 gives 99 99
  // and 10002 gives 2 100.
  for (int k = 1; k <= N; ++k) alleles.push_back({k % 100, k / 100});
  const std::vector<std::vector<Config>> families = {{{10001, 10002, 1, 9999}}, {{10000, 2, 10002, 10002}, {1, 2, 3, 4}}};
  const HapTable t = make_table(alleles, std::vector<double>(N, 0.0001), families);
  ScratchDir dir;
  write_haptable(dir.path() + "/result.txt", t, 2);
  const std::vector<std::string> lines = lines_of(dir.read("result.txt"));
  // Three lines down to the column heading, N haplotypes, two lines of explanation, then a family
  // line plus its configurations: 2 lines for family 1 and 3 for family 2. That makes 10012 lines,
  // and the fixed indices below rely on it. Haplotype k stands at lines[2 + k].
  ASSERT_EQ(lines.size(), 3u + N + 2 + 2 + 3);
  EXPECT_EQ(lines[1], " 10002");
  EXPECT_EQ(lines[2 + N], "       10002  2 100   0.000100");
  // Numbers are padded to four characters with a space between them. A five-digit number takes the
  // room it needs and shifts the rest of the line, while the space still keeps neighbours apart.
  // The haplotype rows above need no such shift, as their number column is 12 wide.
  EXPECT_EQ(lines[3 + N + 2 + 1], "10001 10002    1 9999");
  EXPECT_EQ(lines[3 + N + 2 + 3], "10000    2 10002 10002");

  const HapTable back = read_haptable(dir.path() + "/result.txt", 2, 2);
  ASSERT_EQ(back.N, N);
  EXPECT_EQ(back.alleles[N][1], 2);
  EXPECT_EQ(back.alleles[N][2], 100);
  EXPECT_EQ(back.alleles[9999][1], 99);
  EXPECT_EQ(back.freq[N], 0.0001);
  EXPECT_EQ(configs_of(back), families);
}


// message is a regular expression, not plain text, so literal parentheses are escaped. It begins
// with the line number expected in the report.
struct Refusal {
  const char* name;
  std::string text;
  const char* message;  // after "qtshare: <dir>/result.txt:"
};

TEST(HapTableDeathTest, RefusesATableThatIsCutShortOrDoesNotFit) {
  // The fast style forks at the EXPECT_EXIT statement itself, so the child process finds the
  // scratch file the parent has already written.
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string ex = kExample;
  const Refusal refusals[] = {
      {"cut after a family line", ex.substr(0, ex.rfind("   1    1    2    3")),
       "13: expected the 1 configuration line\\(s\\) of family 2, found the end of the file"},
      {"cut inside the haplotypes", ex.substr(0, ex.find("           3")),
       "6: expected the number of haplotype 3, found the end of the file"},
      {"a haplotype line over fewer markers", testing::replace_first(ex, "  1 1 0   0.312500", "  1 1   0.312500"),
       "5: expected the allele of haplotype 2 at marker 3, found \"0.312500\""},
      {"a haplotype number above N", testing::replace_first(ex, "   3    2    1    1", "   3    2    4    1"),
       "11: expected a haplotype number of family 1 \\(1..3\\), found \"4\""},
      {"a haplotype number 0", testing::replace_first(ex, "   1    1    2    3", "   1    0    2    3"),
       "13: expected a haplotype number of family 2 \\(1..3\\), found \"0\""},
      {"a family without configurations", testing::replace_first(ex, "2 1\n", "2 0\n"),
       "12: expected the number of configurations of family 2 \\(at least 1\\), found \"0\""},
      {"no haplotypes", testing::replace_first(ex, " 3\n", " 0\n"),
       "2: expected the number of haplotypes \\(at least 1\\), found \"0\""},
      // A field more: read as haplotype 2's frequency, and its frequency as
      // the number of haplotype 3.
      {"a haplotype line with a field more", testing::replace_first(ex, "  1 1 0   0.312500", "  1 1 0 9   0.312500"),
       "5: expected the number of haplotype 3, found \"0.312500\""},
      {"a haplotype row over two lines", testing::replace_first(ex, "  1 1 0   0.312500", "  1 1\n0   0.312500"),
       "6: expected haplotype 2 on one line \\(line 5\\), found it spread over lines 5 to 6"},
      {"a haplotype row without its frequency", testing::replace_first(ex, "  0 0 1   0.187500", "  0 0 1"),
       "7: expected the frequency of haplotype 3, found \"Then\""},
  };
  for (const Refusal& c : refusals) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.write("result.txt", c.text);
    const std::string file = dir.path() + "/result.txt";
    // The anchors make the pattern cover all of stderr, so any further output fails the case, as
    // does an exit code other than 1.
    EXPECT_EXIT(read_haptable(file, 2, 3), ::testing::ExitedWithCode(1),
                "^qtshare: " + file + ":" + c.message + "\n$");
  }
  EXPECT_EXIT(read_haptable("/nonexistent-qtshare-dir/result.txt", 2, 3), ::testing::ExitedWithCode(1),
              "^qtshare: cannot read the haplotype table from '/nonexistent-qtshare-dir/result.txt': "
              "No such file or directory\n$");
}

TEST(HapTableDeathTest, AFileThatCannotBeWrittenEndsTheRun) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const HapTable t = example_table();
  struct Case {
    const char* file;
    const char* reason;
  };
  // The first path fails when it is opened. /dev/full can be opened and fails only when data
  // reaches the device, so this case needs the writer to notice errors after opening, including
  // those that buffering delays until the flush or close.
  const Case cases[] = {{"/nonexistent-qtshare-dir/result.txt", "No such file or directory"},
                        {"/dev/full", "No space left on device"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EXIT(write_haptable(c.file, t, 3), ::testing::ExitedWithCode(1),
                std::string("^qtshare: cannot write the haplotype table to '") + c.file + "': " + c.reason + "\n$");
  }
}

}  // namespace
}  // namespace qt
