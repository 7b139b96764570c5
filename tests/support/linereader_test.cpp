// The companion programs' text reader: lines with their numbers, and a
// one-line refusal of anything that is not a readable regular file (a
// directory or a FIFO would hang a reader or mislead it).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/linereader.h"
#include "testutil.h"

namespace qt {
namespace {

TEST(LineReader, LinesFieldsAndNumbers) {
  testing::ScratchDir dir;
  dir.write("t.txt", "a b\r\n\n  \t \nc\td  e\nlast");
  LineReader in(dir.path() + "/t.txt");
  std::vector<std::string> fields;
  ASSERT_TRUE(in.next_fields(fields));
  EXPECT_EQ(fields, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(in.line(), 1);
  ASSERT_TRUE(in.next_fields(fields));  // the empty and blank lines are passed over
  EXPECT_EQ(fields, (std::vector<std::string>{"c", "d", "e"}));
  EXPECT_EQ(in.line(), 4);
  std::string line;
  ASSERT_TRUE(in.next_line(line));
  EXPECT_EQ(line, "last");
  EXPECT_EQ(in.line(), 5);
  EXPECT_FALSE(in.next_line(line));
  split_tabs("x\t\ty", fields);
  EXPECT_EQ(fields, (std::vector<std::string>{"x", "", "y"}));
}

TEST(LineReader, RefusesWhatIsNotARegularFile) {
  testing::ScratchDir dir;
  const std::string sub = dir.path() + "/sub", fifo = dir.path() + "/fifo", none = dir.path() + "/none";
  ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const struct {
    std::string file, message;
  } cases[] = {
      {sub, sub + ": expected a regular file, found a directory"},
      {fifo, fifo + ": expected a regular file, found a FIFO"},
      {"/dev/zero", "/dev/zero: expected a regular file, found a character device"},
      {none, none + ": cannot open it for reading: No such file or directory"},
  };
  for (const auto& c : cases) {
    for (int whole = 0; whole <= 1; ++whole) {
      try {
        if (whole) read_whole_file(c.file);
        else LineReader in(c.file);
        ADD_FAILURE() << "accepted " << c.file;
      } catch (const InputError& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
      }
    }
  }
}

TEST(LineReader, ReadsAWholeFile) {
  testing::ScratchDir dir;
  std::string text(200000, 'x');
  text[123456] = '\n';
  dir.write("big.txt", text);
  EXPECT_EQ(read_whole_file(dir.path() + "/big.txt"), text);
}

}  // namespace
}  // namespace qt
