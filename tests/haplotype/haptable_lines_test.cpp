// The haplotype table written and read back in parallel: the same bytes at
// every thread count; the same table read at every thread count and block
// size, and the tables the line reader declines read field by field.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "haplotype/haptable.h"
#include "haplotype/haptable_lines.h"
#include "phase/table_builder.h"
#include "support/threads.h"
#include "testutil.h"

namespace qt {
namespace {

using testing::Config;
using testing::make_table;
using testing::ScratchDir;

constexpr int kN = 700, kM = 9, kFamilies = 160;

struct Table {
  std::vector<std::vector<int>> alleles;
  std::vector<double> freq;
  std::vector<std::vector<Config>> families;
};

// Codes of one and two digits, frequencies of every size, one to four
// configurations a family.
Table built() {
  Table t;
  for (int k = 1; k <= kN; ++k) {
    std::vector<int> row;
    for (int m = 1; m <= kM; ++m) row.push_back((k * 7 + m * 3) % 13);
    t.alleles.push_back(row);
    t.freq.push_back(1.0 / (k * k + 3.0));
  }
  for (int i = 1; i <= kFamilies; ++i) {
    std::vector<Config> f;
    for (int j = 1; j <= 1 + i % 4; ++j) {
      Config c{};
      for (int r = 0; r < 4; ++r) c[static_cast<std::size_t>(r)] = (i * 13 + j * 5 + r * 101) % kN + 1;
      f.push_back(c);
    }
    t.families.push_back(f);
  }
  return t;
}

// A frequency as the table prints it ("%f") and reading it back gives it.
double as_printed(double f) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", f);
  return std::strtod(text, nullptr);
}

void expect_table(const HapTable& got, const Table& want) {
  ASSERT_EQ(got.N, static_cast<int>(want.alleles.size()));
  int differ = 0;
  for (int k = 1; k <= got.N; ++k) {
    for (int m = 1; m <= kM; ++m) differ += got.alleles[k][m] != want.alleles[k - 1][m - 1];
    differ += got.freq[k] != want.freq[k - 1];
  }
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(testing::configs_of(got), want.families);
}

// The row of haplotype k as written.
std::string row_text(const std::string& text, int k) {
  char number[16];
  std::snprintf(number, sizeof number, "\n%12d  ", k);
  const std::size_t at = text.find(number);
  EXPECT_NE(at, std::string::npos);
  return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

struct Case {
  const char* name;
  bool whole_lines;  // read by the line reader (else declined, read field by field)
  std::function<void(std::string& text, Table& want)> edit;  // the file, and what it reads as
};

TEST(HapTableLines, ReadsTheSameTableAtEveryThreadCountAndBlockSize) {
  Table written = built();
  const HapTable t = make_table(written.alleles, written.freq, written.families);
  ScratchDir dir;
  write_haptable(dir.path() + "/result.txt", t, kM);
  const std::string text = dir.read("result.txt");
  for (double& f : written.freq) f = as_printed(f);

  const Case cases[] = {
      {"as written", true, [](std::string&, Table&) {}},
      {"lines ended by CR LF", true,
       [](std::string& s, Table&) {
         std::string out;
         for (const char c : s) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
         s = out;
       }},
      {"a report after the table", true, [](std::string& s, Table&) { s += "Marker  p-value\n1 0.5\n"; }},
      {"a row spelt with tabs, signs and an exponent", true,
       [&](std::string& s, Table& w) {
         s = testing::replace_first(s, row_text(s, 2), "\t+2 \t+1 0010 4 7 10 0 3 6 9 \t 5e-2\r");
         w.alleles[1] = {1, 10, 4, 7, 10, 0, 3, 6, 9};
         w.freq[1] = 0.05;
       }},
      {"a code past one byte", false,
       [&](std::string& s, Table& w) {
         s = testing::replace_first(s, row_text(s, 400), "400 300 0 0 0 0 0 0 0 1 0.25");
         w.alleles[399] = {300, 0, 0, 0, 0, 0, 0, 0, 1};
         w.freq[399] = 0.25;
       }},
      {"a family line with a field more", false,
       [](std::string& s, Table&) { s = testing::replace_first(s, "\n7 4\n", "\n7 4 configurations\n"); }},
      // The field-by-field reading takes the field more of row 5 as its
      // frequency, the 7 as the number of row 6, and row 6's own fields
      // from its number on as its alleles and frequency.
      {"a row with a field more and the next without its frequency", false,
       [&](std::string& s, Table& w) {
         s = testing::replace_first(s, row_text(s, 5), "5 1 2 3 4 5 6 7 8 9 2 7");
         s = testing::replace_first(s, row_text(s, 6), "6 0 1 2 3 4 5 6 7 8");
         w.alleles[4] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
         w.freq[4] = 2;
         w.alleles[5] = {6, 0, 1, 2, 3, 4, 5, 6, 7};
         w.freq[5] = 8;
       }},
  };
  const int before = max_threads();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file_text = text;
    Table want = written;
    c.edit(file_text, want);
    dir.write("result.txt", file_text);
    const std::string file = dir.path() + "/result.txt";
    for (const int threads : {1, 2, 4, 15}) {
      use_threads(threads);
      SCOPED_TRACE(std::to_string(threads) + " threads");
      for (const std::size_t block : {std::size_t{1}, std::size_t{97}, std::size_t{16384}, kTableBlock}) {
        SCOPED_TRACE("blocks of " + std::to_string(block) + " bytes");
        HapTable lines;
        ASSERT_EQ(read_haptable_lines(file, kFamilies, kM, lines, block), c.whole_lines);
        if (c.whole_lines) expect_table(lines, want);
      }
      expect_table(read_haptable(file, kFamilies, kM), want);
    }
  }
  use_threads(before);
}

// Rows of 2000 markers: a pass of the writer holds about a thousand, so
// the table is written in three passes of 64 pieces.
TEST(HapTableLines, WritesTheSameBytesAtEveryThreadCount) {
  const int N = 2600, M = 2000;
  std::vector<std::vector<int>> alleles;
  std::vector<double> freq;
  for (int k = 1; k <= N; ++k) {
    std::vector<int> row;
    for (int m = 1; m <= M; ++m) row.push_back((k + m * m) % 17 == 0 ? 12 : (k * m) % 3);
    alleles.push_back(row);
    freq.push_back(k % 5 == 0 ? 0.25 : 1.0 / (k + 7.0));
  }
  const HapTable t = make_table(alleles, freq, {{{1, N, 2, N - 1}}, {{N, N, N, N}, {3, 1, 2, 1}}});
  // The layout, line by line, as printf writes it.
  std::string want = "No. of total haplotypes:\n " + std::to_string(N) + "\nHaplotype No. ";
  for (int m = 1; m <= M; ++m) want += "  ";
  want += " frequency\n";
  char field[64];
  for (int k = 1; k <= N; ++k) {
    std::snprintf(field, sizeof field, "%12d  ", k);
    want += field;
    for (int m = 1; m <= M; ++m) {
      std::snprintf(field, sizeof field, "%1d ", alleles[k - 1][m - 1]);
      want += field;
    }
    std::snprintf(field, sizeof field, "  %f\n", freq[k - 1]);
    want += field;
  }
  want +=
      "Then following are the family No. and the number of compatable haplotype groups;\n"
      " Next line: the haplotype numbers of father and mother in each compatable group\n"
      "1 1\n   1 2600    2 2599\n2 2\n2600 2600 2600 2600\n   3    1    2    1\n";
  ScratchDir dir;
  const int before = max_threads();
  for (const int threads : {1, 2, 4, 15}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    use_threads(threads);
    write_haptable(dir.path() + "/result.txt", t, M);
    EXPECT_TRUE(dir.read("result.txt") == want);
  }
  use_threads(before);
}

}  // namespace
}  // namespace qt
