// TextIn's line reading, on which the pedigree reader stands: what a line
// holds (everything up to its line end, a carriage return and NUL bytes
// included), the line number after it, a last line without a line end, and
// lines read after fields of the same line.
#include "support/textin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testutil.h"

namespace qt {
namespace {

struct Read {
  std::string text;
  long line;  // TextIn::line() after the read
};

std::vector<Read> read_lines(const std::string& content) {
  testing::ScratchDir dir;
  dir.write("t.txt", content);
  TextIn in(dir.path() + "/t.txt");
  EXPECT_TRUE(in.is_open());
  std::vector<Read> lines;
  std::string text = "not cleared";
  while (in.read_line(text)) lines.push_back({text, in.line()});
  EXPECT_EQ(text, "");  // the read that finds the end leaves nothing
  return lines;
}

TEST(TextIn, ReadLineTakesEverythingUpToTheLineEnd) {
  const std::string long_line(100000, '7');
  struct Case {
    const char* name;
    std::string content;
    std::vector<Read> lines;
  };
  const Case cases[] = {
      {"empty file", "", {}},
      {"one line", "a b\n", {{"a b", 2}}},
      {"last line without a line end", "a\nb c", {{"a", 2}, {"b c", 2}}},
      {"empty lines", "\n\nx\n", {{"", 2}, {"", 3}, {"x", 4}}},
      {"carriage return kept", "a\r\nb\n", {{"a\r", 2}, {"b", 3}}},
      {"NUL bytes kept", std::string("x\0y\n\0", 5), {{std::string("x\0y", 3), 2}, {std::string("\0", 1), 2}}},
      {"a line longer than any buffer", long_line + "\nz\n", {{long_line, 2}, {"z", 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Read> got = read_lines(c.content);
    ASSERT_EQ(got.size(), c.lines.size());
    for (std::size_t r = 0; r < got.size(); ++r) {
      EXPECT_EQ(got[r].text, c.lines[r].text) << "line " << r + 1;
      EXPECT_EQ(got[r].line, c.lines[r].line) << "line " << r + 1;
    }
  }
}

TEST(TextIn, ReadLineAfterFieldsReadsTheRestOfTheLine) {
  testing::ScratchDir dir;
  dir.write("t.txt", "header\n12 rest of it\nnext\n");
  TextIn in(dir.path() + "/t.txt");
  EXPECT_EQ(skipline(in, 1), 1);
  std::string field, text;
  ASSERT_TRUE(in.next_field(field));
  EXPECT_EQ(field, "12");
  ASSERT_TRUE(in.read_line(text));
  EXPECT_EQ(text, " rest of it");
  EXPECT_EQ(in.line(), 3);
  ASSERT_TRUE(in.read_line(text));
  EXPECT_EQ(text, "next");
  EXPECT_FALSE(in.read_line(text));
  EXPECT_EQ(in.line(), 4);
}

}  // namespace
}  // namespace qt
