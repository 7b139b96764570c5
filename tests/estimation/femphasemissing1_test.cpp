// Whole runs of the estimation stage on small hand-worked fixtures.
#include <gtest/gtest.h>

#include <string>

#include "testutil.h"

namespace qt {
namespace {

std::string fixture(const std::string& name, const std::string& file) {
  return testing::read_file(std::string(QTSHARE_TEST_DATA) + "/estimation/fixtures/" + name + "/" +
                            file);
}

// Three fully typed families with one child each, two biallelic markers in
// blocks of one.  Every family has a single configuration per block, so both
// block EMs and the join EM count haplotypes: (0,1) four times and (1,0)
// eight times among the twelve parental haplotypes.
TEST(Femphasemissing1, TwoBlockRunWritesTheHandWorkedTable) {
  testing::ScratchDir dir;
  dir.write("parameters", fixture("twoblocks", "parameters"));
  dir.write("pedigree.dat", fixture("twoblocks", "pedigree.dat"));
  const testing::RunResult r = testing::run_qtshare(dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "DONE\n Press Enter to continue\n");
  EXPECT_EQ(dir.read("result.txt"), fixture("twoblocks", "result.txt"));
}

}  // namespace
}  // namespace qt
