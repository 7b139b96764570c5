// Whole runs of the estimation stage on small hand-worked fixtures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
TEST(EstimateHaplotypes, TwoBlockRunWritesTheHandWorkedTable) {
  testing::ScratchDir dir;
  dir.write("parameters", fixture("twoblocks", "parameters"));
  dir.write("pedigree.dat", fixture("twoblocks", "pedigree.dat"));
  const testing::RunResult r = testing::run_qtshare(dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "DONE\n Press Enter to continue\n");
  EXPECT_EQ(dir.read("result.txt"), fixture("twoblocks", "result.txt"));
}

// A run whose blocks each have three markers, one kind per block:
//  'S' crawls: 2 families whose father (0/1, 0/0, 0/0) passes haplotype 100
//      to child 1, then 160 whose father (0/1, 0/-, 0/0) passed 100 or 110;
//      mothers and child 2 are 000, which leaves exactly those
//      configurations.  This is the slow EM of the block EM tests with A = 2
//      and C = 160 > 151: the block warns that its EM does not converge.
//  'E' as 'S', but child 1 of family 81 has 1/1 at the block's first marker,
//      which its 0/0 mother cannot explain: a typing error.
//  'L' ten alleles per marker, everyone 0/0 except family 5, untyped: 55 * 55
//      parental pairs at each of three markers are more configurations than a
//      table row holds.
struct BlockRun {
  const char* kinds;
  std::string out, err;
};

void write_block_run(const testing::ScratchDir& dir, const std::string& kinds) {
  const int nfam = 162, T = 3 * static_cast<int>(kinds.size());
  std::string ped = "famid id fatid motid trait alleles\n", positions, alleles;
  for (int m = 1; m <= T; ++m) {
    positions += std::to_string(1000000 + 20000 * m) + " ";
    alleles += kinds[(m - 1) / 3] == 'L' ? "10 " : "2 ";
  }
  for (int f = 1; f <= nfam; ++f) {
    std::string fa, mo, c1, c2;
    for (char k : kinds) {
      if (k == 'L') {
        const char* g = f == 5 ? "-1 -1 " : "0 0 ";
        for (int m = 0; m < 3; ++m) fa += g, mo += g, c1 += g, c2 += g;
        continue;
      }
      const bool fixed = f <= 2;
      fa += fixed ? "0 1 0 0 0 0 " : "0 1 0 -1 0 0 ";
      c1 += k == 'E' && f == 81 ? "1 1 " : "1 0 ";
      c1 += fixed ? "0 0 0 0 " : "0 -1 0 0 ";
      mo += "0 0 0 0 0 0 ";
      c2 += "0 0 0 0 0 0 ";
    }
    const std::string id = std::to_string(f);
    ped += id + " " + id + "01 0 0 0 " + fa + "\n";
    ped += id + " " + id + "02 0 0 0 " + mo + "\n";
    ped += id + " " + id + "03 " + id + "01 " + id + "02 0.5 " + c1 + "\n";
    ped += id + " " + id + "04 " + id + "01 " + id + "02 -0.5 " + c2 + "\n";
  }
  testing::ParamsText p;
  p.FT = 1;
  p.data = "pedigree.dat";
  p.nmarker = T;
  p.positions = positions;
  p.alleles = alleles;
  p.nindiv = 4 * nfam;
  p.block = 3;
  dir.write("parameters", p.text());
  dir.write("pedigree.dat", ped);
}

// Blocks run in parallel, yet a run shows what a block-by-block run shows:
// every earlier block's messages in order, then the first stopping block's
// own, and nothing from any later block.
TEST(EstimateHaplotypes, StopsAtTheFirstStoppingBlockWhateverTheThreadCount) {
  const std::string warn = "*WARNING* EM DOES NOT CONVERGE AFTER 200 ITERATIONS\n";
  const std::string too_large =
      "qtshare: block 2 (markers 4-6): family 5 has more compatible configurations than one table "
      "row can hold; use a smaller block\n";
  const BlockRun cases[] = {
      {"SSSES", warn + warn + warn + "ii=4 there is a typing error in 81th family 10th marker\n", ""},
      {"SLE", warn, too_large},
      {"SELS", warn + "ii=2 there is a typing error in 81th family 4th marker\n", ""},
  };
  for (const BlockRun& c : cases) {
    for (const char* threads : {"1", "8"}) {
      SCOPED_TRACE(std::string(c.kinds) + " on " + threads + " threads");
      testing::ScratchDir dir;
      write_block_run(dir, c.kinds);
      // env sets the thread count for the one run.
      const testing::RunResult r = testing::run_qtshare(
          dir, std::string("OMP_NUM_THREADS=") + threads + " '" + QTSHARE_BINARY + "'", "/usr/bin/env");
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, c.out);
      EXPECT_EQ(r.err, c.err);
    }
  }
}

}  // namespace
}  // namespace qt
