// The option table shared by the four programs: the accepted forms, the
// refusals with their one-line messages, the typed getters and the --help
// layout.
#include <gtest/gtest.h>

#include <vector>

#include "support/options.h"

namespace qt {
namespace {

// The refusal of "b" after "a" in the Refusals test depends on this program taking a single
// operand.
const ProgramText kProgram = {"prog", "prog [options] FILE", "Does a thing.", 1};
const OptionRow kRows[] = {
    {"count", "N", "how many", "3"},
    {"rate", "F", "how often"},
    {"name", "TEXT", "what to call it", {}, 'n'},
    {"loud", nullptr, "say more", "off"},
};

// Parses the words of args; "" when parse returns true, else the error.
std::string parse(Options& o, std::vector<std::string> args) {
  // The pointers lead into args, which is taken by value and so outlives the call to parse. The
  // program name is a literal, so it must not be written through.
  std::vector<char*> argv{const_cast<char*>("prog")};
  for (std::string& a : args) argv.push_back(a.data());
  try {
    // A false return is recorded as a test failure here, while a refusal arrives as an exception
    // and becomes the returned text.
    EXPECT_TRUE(o.parse(static_cast<int>(argv.size()), argv.data()));
    return "";
  } catch (const UsageError& e) {
    return e.what();
  }
}

TEST(Options, AcceptedForms) {
  Options o(kProgram, kRows);
  // Covers a value in the next word, a value after an equals sign, the short form, a bare flag and
  // an operand. The value x=y must survive whole, although it contains an equals sign itself.
  EXPECT_EQ(parse(o, {"--count", "7", "--rate=0.5", "-n", "x=y", "--loud", "in.txt"}), "");
  EXPECT_EQ(o.whole("count", 1, 10, 3), 7);
  EXPECT_EQ(o.real("rate", 0, 1, 0.1), 0.5);
  EXPECT_EQ(o.text("name"), "x=y");
  EXPECT_TRUE(o.flag("loud"));
  EXPECT_EQ(o.operands(), std::vector<std::string>{"in.txt"});
  // Absent options give the fallbacks; "--" ends the options.
  EXPECT_EQ(parse(o, {"--", "--count"}), "");
  // The same object is parsed again, so the 7 from the first call must be gone. The 3 is the
  // fallback passed in this call.
  EXPECT_EQ(o.whole("count", 1, 10, 3), 3);
  EXPECT_EQ(o.real("rate", 0, 1, 0.25), 0.25);
  EXPECT_FALSE(o.flag("loud"));
  EXPECT_EQ(o.operands(), std::vector<std::string>{"--count"});
  // The order given, for settings that apply in order.
  EXPECT_EQ(parse(o, {"--rate", "1", "--count", "2"}), "");
  // Rate comes before count, as on the command line and not as in kRows. Names are stored without
  // their dashes and values as text.
  EXPECT_EQ(o.in_order(), (std::vector<std::pair<std::string, std::string>>{{"rate", "1"}, {"count", "2"}}));
}

TEST(Options, Refusals) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--size", "2"}, "unknown option --size"},
      {{"-x"}, "unknown option -x"},
      {{"--count"}, "--count needs a value (N)"},
      {{"--loud=yes"}, "--loud takes no value"},
      {{"--count", "1", "--count=2"}, "--count given twice"},
      {{"a", "b"}, "unexpected argument \"b\""},
  };
  for (const auto& c : cases) {
    // A fresh object for each case keeps options already given from leaking into the next one,
    // which matters for the "given twice" check.
    Options o(kProgram, kRows);
    EXPECT_EQ(parse(o, c.args), c.message);
  }
}

// A bound of plus or minus kWholeMax stands for no limit, and the message then leaves that side
// out. The twenty-digit value is refused even with both sides open, because it exceeds the largest
// 64-bit integer, about 9.2e18.
TEST(Options, TypedGettersSayWhatTheyExpected) {
  const struct {
    std::string value;
    long lowest, highest;
    std::string message;
  } wholes[] = {
      {"x", 1, 10, "--count: expected a whole number from 1 to 10, found \"x\""},
      {"0", 1, kWholeMax, "--count: expected a whole number of at least 1, found \"0\""},
      {"11", -kWholeMax, 10, "--count: expected a whole number of at most 10, found \"11\""},
      {"1.5", -kWholeMax, kWholeMax, "--count: expected a whole number, found \"1.5\""},
      {"", -kWholeMax, kWholeMax, "--count: expected a whole number, found \"\""},
      {"99999999999999999999", -kWholeMax, kWholeMax, "--count: expected a whole number, found \"99999999999999999999\""},
  };
  for (const auto& c : wholes) {
    Options o(kProgram, kRows);
    // Parsing must accept even an empty or malformed value, since only the typed getter checks it.
    ASSERT_EQ(parse(o, {"--count", c.value}), "");
    try {
      o.whole("count", c.lowest, c.highest, 0);
      ADD_FAILURE() << "accepted " << c.value;
    } catch (const UsageError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // NaN compares false with both bounds, so a check that only looks for values below 0 or above 1
  // would let it through. The last case expects the escape byte to be printed as visible text, so
  // that a message cannot drive the terminal.
  const struct {
    std::string value, message;
  } reals[] = {
      {"2", "--rate: expected a number from 0 to 1, found \"2\""},
      {"nan", "--rate: expected a number from 0 to 1, found \"nan\""},
      {"0.5x", "--rate: expected a number from 0 to 1, found \"0.5x\""},
      {"\x1b[2J", "--rate: expected a number from 0 to 1, found \"\\x1b[2J\""},
  };
  for (const auto& c : reals) {
    Options o(kProgram, kRows);
    ASSERT_EQ(parse(o, {"--rate", c.value}), "");
    try {
      o.real("rate", 0, 1, 0);
      ADD_FAILURE() << "accepted " << c.value;
    } catch (const UsageError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(Options, HelpLayout) {
  // The help and version lines have no row in kRows; the option table adds them itself. Brackets
  // appear just for rows that have a default, and the descriptions start after 30 columns.
  const Options o(kProgram, kRows);
  EXPECT_EQ(o.help(),
            "Usage: prog [options] FILE\n"
            "\n"
            "Does a thing.\n"
            "\n"
            "Options (defaults in brackets):\n"
            "  --count N                   how many [3]\n"
            "  --rate F                    how often\n"
            "  -n, --name TEXT             what to call it\n"
            "  --loud                      say more [off]\n"
            "  -h, --help                  show this help and exit\n"
            "  --version                   show the version and exit\n");
  EXPECT_EQ(o.usage(), "Usage: prog [options] FILE\nRun 'prog --help' for the options.\n");
}

TEST(Options, LongHelpWrapsAtColumnHundred) {
  const std::string word = "abcdefghi";  // 9 letters and a blank: 7 words to a line of 70 columns
  std::string text;
  for (int k = 0; k < 10; ++k) text += (k ? " " : "") + word;
  const OptionRow rows[] = {{"long", nullptr, text.c_str()}};
  const Options o(kProgram, rows);
  const std::string help = o.help();
  // Seven words and six blanks make 69 characters; an eighth word would need 79, more than the 70
  // columns left after the indent of 30.
  const std::string first = "  --long                      " + text.substr(0, 69) + "\n";
  // Starting at 70 skips the blank at index 69, where the line breaks. The remaining 29 characters
  // are the last three words.
  const std::string second = std::string(30, ' ') + text.substr(70) + "\n";
  EXPECT_NE(help.find(first + second), std::string::npos) << help;
}

}  // namespace
}  // namespace qt
