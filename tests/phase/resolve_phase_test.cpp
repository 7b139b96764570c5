// Phase resolution: each family's heaviest configuration, then the parental
// pair that fits each child's genotype best.
#include <gtest/gtest.h>

#include <vector>

#include "phase/resolve_phase.h"
#include "phase/table_builder.h"

namespace qt {
namespace {

using testing::alleles_of;
using testing::allocate_families;
using testing::Config;
using testing::make_table;
using testing::set_alleles;

struct Choice {
  const char* name;
  std::vector<double> freq;
  std::vector<Config> configs;
  int chosen;  // 1-based position in configs
};

// Weights worked by hand from 2^(1 + [a!=b] + [c!=d] - [{a,b}={c,d}]) p_a p_b p_c p_d.
const Choice kChoices[] = {
    {"a single configuration of weight 0", {0.0, 1.0}, {{1, 1, 1, 2}}, 1},
    {"equal weights: the first listed", {0.5, 0.25, 0.25}, {{1, 2, 1, 3}, {1, 3, 1, 2}}, 1},
    {"all weights 0: the first", {0.0, 0.0, 1.0}, {{1, 2, 3, 3}, {2, 1, 3, 3}, {2, 2, 1, 3}}, 1},
    // (1,2|2,1) is halved to 4 p1^2 p2^2 = 0.0625, (1,2|1,3) weighs 8 p1^2 p2 p3 = 0.125.
    {"the same unordered pair twice is halved", {0.5, 0.25, 0.25}, {{1, 2, 2, 1}, {1, 2, 1, 3}}, 2},
    // 0.0001, 2 p2^2 p3^2 = 0.0648, 4 p2^2 p3^2 = 0.1296.
    {"the heaviest listed last", {0.1, 0.6, 0.3}, {{1, 1, 1, 1}, {2, 2, 3, 3}, {2, 3, 2, 3}}, 3},
};

TEST(ResolvePhase, ChoosesTheHeaviestConfigurationFirstListedOnTies) {
  for (const Choice& c : kChoices) {
    SCOPED_TRACE(c.name);
    // Haplotype k carries allele k at its single marker, so the alleles name it.
    std::vector<std::vector<int>> alleles;
    for (int k = 1; k <= static_cast<int>(c.freq.size()); ++k) alleles.push_back({k});
    const HapTable t = make_table(alleles, c.freq, {c.configs});
    Sample s = allocate_families({0}, 1);
    resolve_phase(t, s, 1);
    const Config& want = c.configs[c.chosen - 1];
    EXPECT_EQ(s.father1[1][1], want[0]);
    EXPECT_EQ(s.father2[1][1], want[1]);
    EXPECT_EQ(s.mother1[1][1], want[2]);
    EXPECT_EQ(s.mother2[1][1], want[3]);
  }
}

struct ChildCase {
  const char* name;
  std::vector<int> f1, f2, m1, m2;  // the parents' haplotypes
  std::vector<int> c1, c2;          // the child's genotype
  int paternal, maternal;           // expected: 1 or 2
};

const ChildCase kChildren[] = {
    {"fits (f1,m1) and (f2,m2) equally", {0, 0}, {1, 1}, {1, 1}, {0, 0}, {0, 0}, {1, 1}, 1, 1},
    {"missing at every marker", {0, 1}, {1, 0}, {1, 1}, {0, 0}, {-1, -1}, {-1, -1}, 1, 1},
    {"only (f2,m1) fits", {0, 0}, {1, 1}, {2, 2}, {3, 3}, {2, 1}, {1, 2}, 2, 1},
    {"one allele missing", {0, 1}, {1, 0}, {0, 0}, {1, 1}, {-1, 1}, {1, 1}, 1, 2},
    // Mismatches of the four pairs: (f1,m1) 0+1+1+1 = 3, (f1,m2) 1+1+1+1 = 4,
    // (f2,m1) 1+1+1+1 = 4, (f2,m2) 2+0+0+0 = 2.
    {"a typing error: fewest mismatches over all markers",
     {0, 3, 3, 3}, {1, 1, 1, 1}, {2, 0, 0, 0}, {3, 3, 3, 3}, {0, 1, 1, 1}, {2, 3, 3, 3}, 2, 2},
};

TEST(ResolvePhase, GivesEachChildTheBestFittingParentalPair) {
  for (const ChildCase& c : kChildren) {
    SCOPED_TRACE(c.name);
    const int M = static_cast<int>(c.f1.size());
    const HapTable t = make_table({c.f1, c.f2, c.m1, c.m2}, {0.25, 0.25, 0.25, 0.25}, {{{1, 2, 3, 4}}});
    Sample s = allocate_families({1}, M);
    set_alleles(s.child1[1][1], c.c1);
    set_alleles(s.child2[1][1], c.c2);
    resolve_phase(t, s, M);
    EXPECT_EQ(alleles_of(s.father1[1], M), c.f1);
    EXPECT_EQ(alleles_of(s.mother2[1], M), c.m2);
    EXPECT_EQ(alleles_of(s.child1[1][1], M), c.paternal == 1 ? c.f1 : c.f2);
    EXPECT_EQ(alleles_of(s.child2[1][1], M), c.maternal == 1 ? c.m1 : c.m2);
  }
}

TEST(ResolvePhase, ResolvesEveryFamilyAndEveryChild) {
  // Family 1 takes its heavier second configuration; its two children fit
  // different pairs.  Family 2 has no children.
  const HapTable t = make_table({{0, 0}, {1, 1}, {0, 1}, {1, 0}}, {0.1, 0.2, 0.3, 0.4},
                                {{{1, 1, 1, 1}, {3, 4, 2, 3}}, {{4, 4, 4, 4}}});
  Sample s = allocate_families({2, 0}, 2);
  set_alleles(s.child1[1][1], {1, 0});  // (f2,m1) = (10, 11)
  set_alleles(s.child2[1][1], {1, 1});
  set_alleles(s.child1[1][2], {0, 1});  // (f1,m2) = (01, 01)
  set_alleles(s.child2[1][2], {0, 1});
  resolve_phase(t, s, 2);
  EXPECT_EQ(alleles_of(s.father1[1], 2), (std::vector<int>{0, 1}));
  EXPECT_EQ(alleles_of(s.father2[1], 2), (std::vector<int>{1, 0}));
  EXPECT_EQ(alleles_of(s.mother1[1], 2), (std::vector<int>{1, 1}));
  EXPECT_EQ(alleles_of(s.mother2[1], 2), (std::vector<int>{0, 1}));
  EXPECT_EQ(alleles_of(s.child1[1][1], 2), (std::vector<int>{1, 0}));
  EXPECT_EQ(alleles_of(s.child2[1][1], 2), (std::vector<int>{1, 1}));
  EXPECT_EQ(alleles_of(s.child1[1][2], 2), (std::vector<int>{0, 1}));
  EXPECT_EQ(alleles_of(s.child2[1][2], 2), (std::vector<int>{0, 1}));
  EXPECT_EQ(alleles_of(s.father1[2], 2), (std::vector<int>{1, 0}));
  EXPECT_EQ(alleles_of(s.mother2[2], 2), (std::vector<int>{1, 0}));
}

}  // namespace
}  // namespace qt
