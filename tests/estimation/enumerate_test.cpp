#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "estimation/blockdata.h"
#include "estimation/block_fixture.h"
#include "estimation/enumerate.h"
#include "haplotype/primitives.h"

namespace qt {
namespace {

using testing::configs;
using testing::FamilyText;
using testing::make_block;

// One family with one child, so the filter keeps everything: the stored
// configurations are the enumeration's, "ff fs / mf ms" with the alleles of
// markers 1, 2, ... in each haplotype.
struct EnumCase {
  const char* name;
  std::vector<int> nall;
  FamilyText family;
  std::vector<std::string> expected;
};

const EnumCase kEnumCases[] = {
    {"typed, child homozygous everywhere: one configuration", {2, 2},
     {"0/1 1/1", "0/0 0/1", {"0/0 1/1"}}, {"01 11 / 01 00"}},
    {"one ambiguous marker and nothing else: phase 0 only", {2},
     {"0/1", "0/1", {"0/1"}}, {"0 1 / 1 0"}},
    {"two ambiguous markers, parents otherwise homozygous: a(1) fixed", {2, 2},
     {"0/1 0/1", "0/1 0/1", {"0/1 0/1"}}, {"00 11 / 11 00", "01 10 / 10 01"}},
    {"mother heterozygous outside the ambiguous marker: both phases", {2, 2},
     {"0/1 0/0", "0/1 0/1", {"0/1 0/0"}}, {"00 10 / 10 01", "10 00 / 00 11"}},
    // Father's candidates (0,0), (0,1) at marker 1 and (0,2), (1,2), (2,2) at
    // marker 2; completions take (1,1), (2,1), (1,2), (2,2), (1,3), (2,3).
    {"two by three parental candidates: marker 1 fastest", {2, 3},
     {"-/0 -/2", "0/0 2/2", {"0/0 2/2"}},
     {"02 00 / 02 02", "02 10 / 02 02", "02 01 / 02 02", "02 11 / 02 02", "02 02 / 02 02",
      "02 12 / 02 02"}},
    {"child missing: every genotype the parents allow", {2},
     {"0/1", "0/0", {"-/-"}}, {"0 1 / 0 0", "1 0 / 0 0"}},
    {"child missing, both parents heterozygous", {2},
     {"0/1", "0/1", {"-/-"}}, {"0 1 / 0 1", "0 1 / 1 0", "1 0 / 1 0"}},
    // Child 1 takes (0,0) or (0,1) at each marker, marker 1 fastest.
    {"child missing at two markers: child completions marker 1 fastest", {2, 2},
     {"0/1 0/1", "0/0 0/0", {"-/- -/-"}},
     {"00 11 / 00 00", "10 01 / 00 00", "01 10 / 00 00", "11 00 / 00 00"}},
};

TEST(Enumerate, ConfigurationsInProductionOrder) {
  for (const EnumCase& c : kEnumCases) {
    SCOPED_TRACE(c.name);
    BlockGenotypes g = make_block(c.nall, {c.family});
    ::testing::internal::CaptureStdout();
    BlockConfigs out = enumerate_block(g);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(configs(out, g, 1), c.expected);
  }
}

// The parents' genotypes at marker 1 of each configuration, consecutive
// repeats dropped: the order in which the parental candidates are tried.
std::vector<std::string> parental_genotypes(const BlockConfigs& out, const BlockGenotypes& g,
                                            bool with_mother) {
  std::vector<std::string> seen;
  for (const std::string& cfg : configs(out, g, 1)) {
    // cfg is "a b / c d" over one marker.
    auto unordered = [](char x, char y) { return std::string{std::min(x, y), std::max(x, y)}; };
    std::string key = unordered(cfg[0], cfg[2]);
    if (with_mother) key += "+" + unordered(cfg[6], cfg[8]);
    if (seen.empty() || seen.back() != key) seen.push_back(key);
  }
  return seen;
}

TEST(Enumerate, MissingParentalAllelesTakeEveryGenotypeInOrder) {
  struct Case {
    const char* name;
    int K;
    FamilyText family;
    bool with_mother;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"father both missing, K = 3", 3, {"-/-", "0/0", {"-/-"}}, false,
       {"00", "01", "02", "11", "12", "22"}},
      {"father one allele missing, K = 3", 3, {"-/1", "0/0", {"-/-"}}, false, {"01", "11", "12"}},
      {"both parents missing, K = 2: father outer, mother inner", 2, {"-/-", "-/-", {"-/-"}}, true,
       {"00+00", "00+01", "00+11", "01+00", "01+01", "01+11", "11+00", "11+01", "11+11"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlockGenotypes g = make_block({c.K}, {c.family});
    BlockConfigs out = enumerate_block(g);
    EXPECT_EQ(parental_genotypes(out, g, c.with_mother), c.expected);
  }
}

// Families drawn as transmissions: each parent's two alleles at a marker,
// each child one allele of each parent (on the X chromosome a father has
// one allele, written twice, and a son only his mother's), then every
// allele lost with chance 1 in 4.  Whatever the enumeration lists, each
// parent's two haplotypes must make up that parent's genotype at every
// marker without a mismatch.  Checked here with the plain decoding
// (Arrayindex) and compgens at tolerance 0, not with the block's own codes.
TEST(Enumerate, EveryConfigurationMakesUpBothParents) {
  std::uint64_t state = 12345;
  auto draw = [&](int n) {  // 0..n-1, a fixed linear congruential stream
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(n));
  };
  struct Design {
    const char* name;
    bool x_chromosome;
    int max_children;
  };
  const Design designs[] = {{"trios", false, 1}, {"one to three children", false, 3}, {"X chromosome", true, 3}};
  for (const Design& d : designs) {
    SCOPED_TRACE(d.name);
    for (int round = 0; round < 40; ++round) {
      const int n = 1 + draw(4), families = 1 + draw(6);
      std::vector<int> nall(static_cast<std::size_t>(n));
      for (int& K : nall) K = 2 + draw(3);
      std::vector<FamilyText> fams(static_cast<std::size_t>(families));
      std::vector<std::vector<int>> sons(static_cast<std::size_t>(families));
      for (int i = 0; i < families; ++i) {
        const int children = 1 + draw(d.max_children);
        fams[i].children.assign(static_cast<std::size_t>(children), "");
        for (int k = 0; k < children; ++k) sons[i].push_back(d.x_chromosome ? draw(2) : 0);
        auto shown = [&](int a) { return draw(4) == 0 ? std::string("-") : std::to_string(a); };
        auto pair = [&](int a, int b) { return shown(a) + "/" + shown(b) + " "; };
        for (int m = 0; m < n; ++m) {
          const int K = nall[static_cast<std::size_t>(m)];
          const int f1 = draw(K), f2 = d.x_chromosome ? f1 : draw(K), m1 = draw(K), m2 = draw(K);
          fams[i].father += pair(f1, f2);
          fams[i].mother += pair(m1, m2);
          for (int k = 0; k < children; ++k) {
            const int from_mother = draw(2) ? m1 : m2, from_father = draw(2) ? f1 : f2;
            fams[i].children[k] += sons[i][k] ? pair(from_mother, from_mother) : pair(from_father, from_mother);
          }
        }
      }
      BlockGenotypes g = make_block(nall, fams);
      if (d.x_chromosome) {
        g.x_chromosome = true;
        g.son = ihmatrix(1, g.families, g.numch);
        for (int i = 1; i <= g.families; ++i)
          for (int k = 1; k <= g.numch[i]; ++k) g.son[i][k] = sons[i - 1][k - 1];
      }
      const std::vector<FamilyConfigs> cfgs = enumerate_configs(g, Sink::standard());
      IVector a = ivector(1, n), b = ivector(1, n);
      for (int i = 1; i <= g.families; ++i) {
        ASSERT_FALSE(cfgs[i - 1].empty());
        for (const CodeConfig& c : cfgs[i - 1]) {
          Arrayindex(c.ff, a, n, g.nall);
          Arrayindex(c.fs, b, n, g.nall);
          EXPECT_TRUE(compgens(a, b, g.father1[i], g.father2[i], n, 0)) << "round " << round << " family " << i;
          Arrayindex(c.mf, a, n, g.nall);
          Arrayindex(c.ms, b, n, g.nall);
          EXPECT_TRUE(compgens(a, b, g.mother1[i], g.mother2[i], n, 0)) << "round " << round << " family " << i;
        }
      }
    }
  }
}

// Sends standard output to standard error, where the death test looks.
void stdout_to_stderr() {
  std::fflush(stdout);
  dup2(2, 1);
}

TEST(EnumerateDeathTest, TypingErrorNamesFamilyAndGlobalMarker) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Block 2 of blocks of 5: markers 6-10.  Family 2's child carries allele 2
  // at the block's marker 3, which neither typed parent has; family 3 is
  // inconsistent too but is never reached.
  const std::string fine = "0/1 0/1 0/1 0/1 0/1";
  BlockGenotypes g = make_block({3, 3, 3, 3, 3},
                                {{fine, fine, {fine}},
                                 {fine, "0/0 0/0 0/0 0/0 0/0", {"0/0 0/1 0/2 0/0 0/0"}},
                                 {"1/1 1/1 1/1 1/1 1/1", fine, {"2/2 1/1 1/1 1/1 1/1"}}},
                                2, 6);
  EXPECT_EXIT((stdout_to_stderr(), enumerate_block(g)), ::testing::ExitedWithCode(1),
              "^ii=2 there is a typing error in 2th family 8th marker\n$");
}

TEST(EnumerateDeathTest, BlocksTooLargeToHoldStopWithAMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    std::vector<int> nall;
    std::string father, mother, child;
    const char* message;
  };
  auto repeat = [](const std::string& pair, int n) {
    std::string s;
    for (int m = 0; m < n; ++m) s += pair + " ";
    return s;
  };
  const char* kTooMany =
      "family 2 has more compatible configurations than one table row can hold; use a smaller block";
  const Case cases[] = {
      {"codes beyond 64 bits", std::vector<int>(3, 1 << 22), repeat("0/1", 3), repeat("0/1", 3),
       repeat("0/1", 3),
       "the allele counts multiply to more than a 64-bit haplotype code can hold; use a smaller block"},
      // 55 * 55 parental pairs at each of 3 markers.
      {"parental completions", std::vector<int>(3, 10), repeat("-/-", 3), repeat("-/-", 3),
       repeat("-/-", 3), kTooMany},
      // Child 1 can be (0,2), (0,3), (1,2) or (1,3) at each of 16 markers.
      {"child completions", std::vector<int>(16, 4), repeat("0/1", 16), repeat("2/3", 16),
       repeat("-/-", 16), kTooMany},
      // 32 ambiguous markers: 2^31 phase patterns.
      {"phase patterns", std::vector<int>(32, 2), repeat("0/1", 32), repeat("0/1", 32),
       repeat("0/1", 32), kTooMany},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.nall.size());
    const std::string one = repeat("0/0", n);
    BlockGenotypes g = make_block(c.nall, {{one, one, {one}}, {c.father, c.mother, {c.child}}}, 3, 11);
    const std::string label = "block 3 \\(markers 11-" + std::to_string(10 + n) + "\\): ";
    EXPECT_EXIT(enumerate_block(g), ::testing::ExitedWithCode(1),
                "^qtshare: " + label + c.message + "\n$");
  }
}

}  // namespace
}  // namespace qt
