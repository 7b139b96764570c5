// The command line: no argument runs the analysis; --help, --version, and a
// usage message with status 2 for anything else.
#include <gtest/gtest.h>

#include "testutil.h"

namespace qt {
namespace {

TEST(CommandLine, HelpVersionAndUsage) {
  testing::ScratchDir dir;
  testing::RunResult r = testing::run_qtshare(dir, "--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("parameters"), std::string::npos);
  EXPECT_NE(r.out.find("README.md"), std::string::npos);
  EXPECT_EQ(r.err, "");

  r = testing::run_qtshare(dir, "--version");
  EXPECT_EQ(r.status, 0);
  std::string version = testing::read_file(QTSHARE_TEST_DATA "/../VERSION");
  version = version.substr(0, version.find('\n'));
  EXPECT_EQ(r.out, "qtshare " + version + "\n");

  for (const char* args : {"--frobnicate", "parameters", "--help extra"}) {
    r = testing::run_qtshare(dir, args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(r.out, "") << args;
    EXPECT_NE(r.err.find("Usage: qtshare"), std::string::npos) << args;
  }
  EXPECT_FALSE(dir.exists("parameters"));
}

}  // namespace
}  // namespace qt
