// The command line: no argument runs the analysis; --help, --version, and a
// usage message with status 2 for anything else.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "testutil.h"

namespace qt {
namespace {

TEST(CommandLine, HelpVersionAndUsage) {
  testing::ScratchDir dir;
  testing::RunResult r = testing::run_qtshare(dir, "--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("parameters"), std::string::npos);
  EXPECT_NE(r.out.find("docs/files.md"), std::string::npos);
  EXPECT_EQ(r.err, "");

  r = testing::run_qtshare(dir, "--version");
  EXPECT_EQ(r.status, 0);
  std::string version = testing::read_file(QTSHARE_TEST_DATA "/../VERSION");
  version = version.substr(0, version.find('\n'));
  EXPECT_EQ(r.out, "qtshare " + version + "\n");

  for (const char* args : {"--frobnicate", "parameters", "--help extra", "--threads 0", "--threads many",
                           "--threads"}) {
    r = testing::run_qtshare(dir, args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(r.out, "") << args;
    EXPECT_NE(r.err.find("Usage: qtshare"), std::string::npos) << args;
  }
  EXPECT_FALSE(dir.exists("parameters"));
}

// --threads changes how the work is shared, never the result.
TEST(CommandLine, ThreadsGiveTheSameRun) {
  const std::string cases = QTSHARE_TEST_DATA "/conformance/cases/large-lowpos/";
  for (const char* args : {"--threads 1", "--threads 7"}) {
    testing::ScratchDir dir;
    for (const char* f : {"parameters", "pedigree4343.dat"}) dir.write(f, testing::read_file(cases + "input/" + f));
    const testing::RunResult r = testing::run_qtshare(dir, args);
    EXPECT_EQ(r.status, 0) << args << r.err;
    EXPECT_EQ(r.out, testing::read_file(cases + "expected/stdout")) << args;
    EXPECT_EQ(dir.read("result4343.txt"), testing::read_file(cases + "expected/result4343.txt")) << args;
  }
}

// A closed standard output must not become the output file's descriptor, and
// a standard output that is closed or cannot be written fails the run, said
// on standard error; the output file is complete all the same.
TEST(CommandLine, ClosedOrFullStandardOutput) {
  const std::string cases = QTSHARE_TEST_DATA "/conformance/cases/one-family/";
  struct Case {
    const char* redirect;
    int status;
    const char* message;
  };
  for (const Case& c : {Case{">&-", 1, "qtshare: standard output could not be written: it was closed"},
                        Case{">/dev/full", 1, "qtshare: standard output could not be written"}}) {
    testing::ScratchDir dir;
    for (const char* f : {"parameters", "pedigree907.dat"}) dir.write(f, testing::read_file(cases + "input/" + f));
    const std::string cmd = "cd '" + dir.path() + "' && '" QTSHARE_BINARY "' </dev/null " + c.redirect + " 2>err";
    const int raw = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.status) << c.redirect;
    EXPECT_EQ(dir.read("result907.txt"), testing::read_file(cases + "expected/result907.txt")) << c.redirect;
    EXPECT_EQ(dir.read("err").rfind(c.message, 0), 0u) << c.redirect << ": " << dir.read("err");
  }
}

// A second run in a folder where one is under way refuses before it reads
// or writes anything.
TEST(CommandLine, OneRunAtATimeInAFolder) {
  testing::ScratchDir dir;
  dir.write("parameters", "not read");
  const int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);  // this test plays the run under way
  testing::RunResult r = testing::run_qtshare(dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "qtshare: another qtshare run is working in this folder; wait for it to end, or run in a copy of the folder\n");
  close(fd);
  r = testing::run_qtshare(dir);  // the lock is gone with its holder
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("parameters:"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace qt
