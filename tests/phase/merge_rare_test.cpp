// Rare-haplotype merging: which rare haplotypes go where, the cleaned
// configurations in "mergerare.txt", the second phase resolution, and the
// stop when every haplotype is rare.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "haplotype/haptable.h"
#include "phase/merge_rare.h"
#include "reference/plain_merging.h"
#include "phase/resolve_phase.h"
#include "phase/table_builder.h"
#include "support/threads.h"
#include "testutil.h"

namespace qt {
namespace {

using testing::alleles_of;
using testing::allocate_families;
using testing::Config;
using testing::configs_of;
using testing::make_table;
using testing::ScratchDir;
using testing::set_alleles;

using Alleles = std::vector<std::vector<int>>;
using Families = std::vector<std::vector<Config>>;

// Works in a directory for the life of the object.
class InDir {
 public:
  explicit InDir(const std::string& dir) : back_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDir() { std::filesystem::current_path(back_); }

 private:
  std::filesystem::path back_;
};

TEST(AlleleDistance, SumsTheAlleleCodeSteps) {
  struct Case {
    std::vector<int> x, y;
    int distance;
  };
  const Case cases[] = {{{1}, {3}, 2}, {{0, 5, 2}, {3, 1, 2}, 7}, {{4, 0, 1}, {4, 0, 1}, 0}};
  for (const Case& c : cases) {
    IVector x = ivector(1, static_cast<int>(c.x.size())), y = ivector(1, static_cast<int>(c.y.size()));
    set_alleles(x, c.x);
    set_alleles(y, c.y);
    EXPECT_EQ(allele_distance(x, y, static_cast<int>(c.x.size())), c.distance);
    EXPECT_EQ(allele_distance(y, x, static_cast<int>(c.x.size())), c.distance);
  }
}

// The merging stage of a run: the table read back from the output file,
// merged, written to "mergerare.txt" and phase resolved again.
void merge_stage(const HapTable& t, Sample& s, int M, double cutoff) {
  const std::string output = "result.txt";
  write_haptable(output, t, M);
  const HapTable merged = merge_rare(read_haptable(output, s.families, M), M, cutoff);
  write_haptable("mergerare.txt", merged, M);
  resolve_phase(merged, s, M);
}

// The merging stage for families without offspring.
void merge(const HapTable& t, int M, double cutoff, int families) {
  Sample s = allocate_families(std::vector<int>(families, 0), M);
  merge_stage(t, s, M, cutoff);
}

struct MergeCase {
  const char* name;
  double alpha;
  Alleles alleles;
  std::vector<double> freq;
  Families families;
  Alleles want_alleles;  // "mergerare.txt" as read back
  std::vector<double> want_freq;
  Families want_families;
};

const MergeCase kMerges[] = {
    {"a frequency equal to the cut-off is common and receives a rare one", 0.25,
     {{0, 0, 0}, {1, 1, 1}, {0, 0, 1}}, {0.25, 0.70, 0.05}, {{{1, 3, 2, 2}}},
     {{0, 0, 0}, {1, 1, 1}}, {0.30, 0.70}, {{{1, 1, 2, 2}}}},
    {"of two common ones at the same distance the more frequent receives", 0.1,
     {{0, 0}, {1, 1}, {1, 0}}, {0.30, 0.65, 0.05}, {{{1, 3, 2, 2}}},
     {{0, 0}, {1, 1}}, {0.30, 0.70}, {{{1, 2, 2, 2}}}},
    {"distance 20 merges", 0.2,
     {{10, 10}, {0, 0}}, {0.9, 0.1}, {{{1, 2, 2, 2}}},
     {{10, 10}}, {1.0}, {{{1, 1, 1, 1}}}},
    {"distance 21 stays apart", 0.2,
     {{10, 11}, {0, 0}}, {0.9, 0.1}, {{{1, 2, 2, 2}}},
     {{10, 11}, {0, 0}}, {0.9, 0.1}, {{{1, 2, 2, 2}}}},
    // 1 (0.01) passes over the rare 2 at distance 1 for the common 3 at
    // distance 2; then 2 goes to 3 as well.
    {"a rare neighbour is passed over; two rare ones join one target", 0.05,
     {{0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 1}}, {0.01, 0.02, 0.97},
     {{{1, 2, 3, 1}}, {{2, 3, 3, 3}, {1, 3, 3, 3}, {3, 3, 2, 3}}},
     {{0, 0, 1, 1}}, {1.0}, {{{1, 1, 1, 1}}, {{1, 1, 1, 1}}}},
    // 5 goes to 2: (1,5|3,4) becomes a repeat of (1,2|3,4); (2,1|3,4) is a
    // different phase and stays.
    {"configurations that become equal appear once", 0.1,
     {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {1, 1, 2}}, {0.2, 0.2, 0.3, 0.25, 0.05},
     {{{1, 2, 3, 4}, {1, 5, 3, 4}, {2, 1, 3, 4}, {1, 2, 3, 4}}, {{5, 5, 5, 5}}},
     {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, {0.2, 0.25, 0.3, 0.25},
     {{{1, 2, 3, 4}, {2, 1, 3, 4}}, {{2, 2, 2, 2}}}},
};

TEST(MergeRare, MergesEachRareHaplotypeIntoTheNearestCommonOne) {
  for (const MergeCase& c : kMerges) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    InDir in(dir.path());
    const int M = static_cast<int>(c.alleles[0].size());
    merge(make_table(c.alleles, c.freq, c.families), M, c.alpha, static_cast<int>(c.families.size()));
    const HapTable got = read_haptable("mergerare.txt", static_cast<int>(c.families.size()), M);
    ASSERT_EQ(got.N, static_cast<int>(c.want_alleles.size()));
    for (int k = 1; k <= got.N; ++k) {
      EXPECT_EQ(alleles_of(got.alleles[k], M), c.want_alleles[k - 1]) << "haplotype " << k;
      EXPECT_EQ(got.freq[k], c.want_freq[k - 1]) << "haplotype " << k;
    }
    EXPECT_EQ(configs_of(got), c.want_families);
  }
}

// Enough families that they are recoded in parallel: three common
// haplotypes, each with a rare one at distance 1 that merges into it
// (1 0000, 2 0001 -> 1; 3 1111, 4 1112 -> 3; 5 2222, 6 2223 -> 5; then 1, 3
// and 5 become 1, 2 and 3).  Every family's configurations recoded, a
// repeat dropped after its first appearance (worked out here from the
// renumbering), at every thread count.
TEST(MergeRare, ManyFamiliesAtEveryThreadCount) {
  const int F = 700;
  std::vector<std::vector<Config>> families;
  for (int i = 1; i <= F; ++i) {
    std::vector<Config> f;
    // Odd j: common haplotypes only; even j: the one before with the
    // fathers' first and the mothers' first haplotype replaced by their rare
    // neighbours, a repeat of it once merged.
    for (int j = 1; j <= 1 + i % 6; ++j) {
      const int b = (j + 1) / 2, odd = j % 2;
      f.push_back({1 + 2 * ((i + b) % 3) + 1 - odd, 1 + 2 * ((i * b) % 3), 1 + 2 * ((i + 2 * b) % 3) + 1 - odd,
                   1 + 2 * ((3 * i + b) % 3)});
    }
    families.push_back(f);
  }
  const auto table = [&] {
    return make_table({{0, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}, {1, 1, 1, 2}, {2, 2, 2, 2}, {2, 2, 2, 3}},
                      {0.3, 0.02, 0.3, 0.02, 0.3, 0.02}, families);
  };
  const int renumbered[7] = {0, 1, 1, 2, 2, 3, 3};
  std::vector<std::vector<Config>> want;
  int dropped = 0;
  for (const std::vector<Config>& f : families) {
    std::vector<Config> kept;
    for (const Config& c : f) {
      const Config r = {renumbered[c[0]], renumbered[c[1]], renumbered[c[2]], renumbered[c[3]]};
      if (std::find(kept.begin(), kept.end(), r) == kept.end())
        kept.push_back(r);
      else
        ++dropped;
    }
    want.push_back(kept);
  }
  ASSERT_GT(dropped, 100);
  const int before = max_threads();
  for (const int threads : {1, 2, 4, 15}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    use_threads(threads);
    const HapTable got = merge_rare(table(), 4, 0.1);
    ASSERT_EQ(got.N, 3);
    EXPECT_EQ(got.freq[1], 0.3 + 0.02);
    EXPECT_EQ(configs_of(got), want);
  }
  use_threads(before);
}

TEST(MergeRare, CutOffZeroRepeatsTheTable) {
  ScratchDir dir;
  InDir in(dir.path());
  // A frequency of 0 is not below a cut-off of 0.
  const HapTable t = make_table({{0, 1}, {1, 1}, {1, 0}}, {0.6, 0.4, 0.0}, {{{1, 2, 3, 1}, {2, 1, 3, 1}}, {{3, 3, 3, 3}}});
  merge(t, 2, 0.0, 2);
  EXPECT_EQ(dir.read("mergerare.txt"), dir.read("result.txt"));
}

// Two common haplotypes, 2 (0.44) and 4 (0.46), lie at distance 1 from the
// rare 1 (0.06).  The rarer 3 (0.04) goes first, to 2 alone, which rises to
// 0.48 and so receives 1 too.  The merged 1 and 3 vanish: 2 becomes 1 and 4
// becomes 2.
TEST(MergeRare, AnEarlierMergeDecidesAnEqualDistanceAndPhaseIsResolvedAgain) {
  ScratchDir dir;
  InDir in(dir.path());
  const HapTable t = make_table({{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 0, 0}}, {0.06, 0.44, 0.04, 0.46},
                                {{{1, 2, 3, 4}}, {{2, 4, 2, 4}}, {{2, 1, 4, 4}, {2, 3, 4, 4}}});
  Sample s = allocate_families({1, 1, 0}, 4);
  // The children's haplotypes from the first resolution.
  set_alleles(s.child1[1][1], {1, 0, 0, 0});
  set_alleles(s.child2[1][1], {1, 1, 0, 0});
  set_alleles(s.child1[2][1], {1, 1, 0, 0});
  set_alleles(s.child2[2][1], {0, 0, 0, 0});
  merge_stage(t, s, 4, 0.1);

  EXPECT_EQ(dir.read("mergerare.txt"),
            "No. of total haplotypes:\n"
            " 2\n"
            "Haplotype No.          frequency\n"
            "           1  0 0 0 0   0.540000\n"
            "           2  1 1 0 0   0.460000\n"
            "Then following are the family No. and the number of compatable haplotype groups;\n"
            " Next line: the haplotype numbers of father and mother in each compatable group\n"
            "1 1\n"
            "   1    1    1    2\n"
            "2 1\n"
            "   1    2    1    2\n"
            "3 1\n"
            "   1    1    2    2\n");
  const std::vector<int> T1 = {0, 0, 0, 0}, T2 = {1, 1, 0, 0};
  EXPECT_EQ(alleles_of(s.father1[1], 4), T1);
  EXPECT_EQ(alleles_of(s.father2[1], 4), T1);
  EXPECT_EQ(alleles_of(s.mother1[1], 4), T1);
  EXPECT_EQ(alleles_of(s.mother2[1], 4), T2);
  // The child's pair (1000, 1100) is one mismatch from (f1, m2) and two from (f1, m1).
  EXPECT_EQ(alleles_of(s.child1[1][1], 4), T1);
  EXPECT_EQ(alleles_of(s.child2[1][1], 4), T2);
  // (1100, 0000) fits (f1, m2) = (0000, 1100) exactly, as unordered pairs.
  EXPECT_EQ(alleles_of(s.father2[2], 4), T2);
  EXPECT_EQ(alleles_of(s.child1[2][1], 4), T1);
  EXPECT_EQ(alleles_of(s.child2[2][1], 4), T2);
  EXPECT_EQ(alleles_of(s.mother2[3], 4), T2);
}

// A random table for the comparison with the step-by-step merging: few
// markers and small allele codes, so that many distances fall around the
// limit of 20 and tie, and frequencies from a short list, so that common
// haplotypes tie in frequency and some sit exactly at the cut-off.
struct RandomTable {
  HapTable table;
  int M = 0;
};

RandomTable random_table(std::mt19937& rng, double cutoff, bool distinct, bool negative) {
  const int N = 2 + static_cast<int>(rng() % 60), M = 1 + static_cast<int>(rng() % 12);
  const int codes = 2 + static_cast<int>(rng() % 4);
  const std::vector<double> palette = {0.001, 0.004, 0.004, 0.01, cutoff, cutoff, 0.06, 0.08, 0.08, 0.2,
                                       negative ? -0.03 : 0.03};
  Alleles alleles;
  std::set<std::vector<int>> seen;
  for (int tries = 0; static_cast<int>(alleles.size()) < N && tries < 50 * N; ++tries) {
    std::vector<int> a(static_cast<std::size_t>(M));
    for (int& x : a) x = static_cast<int>(rng() % static_cast<unsigned>(codes));
    if (distinct && !seen.insert(a).second) continue;
    alleles.push_back(a);
  }
  std::vector<double> freq;
  for (std::size_t k = 0; k < alleles.size(); ++k) freq.push_back(palette[rng() % palette.size()]);
  return {make_table(alleles, freq, {{{1, 1, 1, 1}}}), M};
}

HapTable copy_table(const HapTable& t, int M) {
  HapTable c;
  c.N = t.N;
  c.alleles = AlleleTable(t.N, M);
  c.freq = dvector(1, t.N);
  for (int h = 1; h <= t.N; ++h) {
    c.freq[h] = t.freq[h];
    for (int m = 1; m <= M; ++m) c.alleles.set(h, m, t.alleles[h][m]);
  }
  c.cfg = copy(t.cfg);
  return c;
}

// What the random tables hold, on the frequencies as read: rare haplotypes
// whose nearest common ones lie at distance 20 or 21, or include two of equal
// frequency, the highest there.
struct Situations {
  int at_limit = 0, past_limit = 0, equal_frequencies = 0;
};

void count_situations(const HapTable& t, int M, double alpha, Situations& s) {
  for (int h = 1; h <= t.N; ++h) {
    if (!(t.freq[h] < alpha)) continue;
    int best = -1, top = 0;
    double vtop = 0;
    for (int g = 1; g <= t.N; ++g) {
      if (!(t.freq[g] >= alpha)) continue;
      const int d = allele_distance(t.alleles[h], t.alleles[g], M);
      if (best < 0 || d < best) {
        best = d;
        vtop = t.freq[g];
        top = 1;
      } else if (d == best && t.freq[g] > vtop) {
        vtop = t.freq[g];
        top = 1;
      } else if (d == best && t.freq[g] == vtop) {
        ++top;
      }
    }
    s.at_limit += best == kMaxMergeDistance;
    s.past_limit += best == kMaxMergeDistance + 1;
    s.equal_frequencies += best > 0 && best <= kMaxMergeDistance && top > 1;
  }
}

// The fast merging places every rare haplotype where the step-by-step
// merging does: the same targets in the same order and bit-identical
// frequencies after every merge, ties in distance and frequency, haplotypes
// at exactly the cut-off and at the distance limit included.  Some tables
// repeat a haplotype (a common one then lies at distance 0), some have a
// negative frequency that takes a target below the cut-off, some have every
// haplotype rare or none.
TEST(PlaceRare, PlacesEveryRareHaplotypeAsTheStepByStepMerging) {
  std::mt19937 rng(20261222);
  Situations seen;
  for (int trial = 0; trial < 3000; ++trial) {
    SCOPED_TRACE(trial);
    const double cutoff = trial % 50 == 0 ? 1.0 : trial % 50 == 1 ? 0.0 : 0.05;
    RandomTable r = random_table(rng, cutoff, trial % 5 != 0, trial % 7 == 0);
    const int M = r.M;
    count_situations(r.table, M, cutoff, seen);
    HapTable fast = copy_table(r.table, M);
    const Merges want = plain::place_rare(r.table, M, cutoff);
    const Merges got = place_rare(fast, M, cutoff);
    ASSERT_EQ(got.R, want.R);
    ASSERT_EQ(got.K, want.K);
    for (int k = 1; k <= want.K; ++k) ASSERT_EQ(got.merged[k], want.merged[k]) << "merge " << k;
    for (int h = 1; h <= r.table.N; ++h) {
      ASSERT_EQ(got.map[h], want.map[h]) << "haplotype " << h;
      ASSERT_EQ(std::memcmp(&fast.freq[h], &r.table.freq[h], sizeof(double)), 0) << "haplotype " << h;
    }
  }
  EXPECT_GT(seen.at_limit, 0);
  EXPECT_GT(seen.past_limit, 0);
  EXPECT_GT(seen.equal_frequencies, 0);
}

// Tables large enough that the nearest common haplotypes are found in
// parallel: haplotypes a few mutations from one of 30 ancestors, so that
// distances tie and cross the limit; the same placements as the
// step-by-step merging at every thread count.  In the second table a
// negative frequency, merged first, takes its target below the cut-off, and
// the others are searched among the candidates left.
TEST(PlaceRare, LargeTablesAtEveryThreadCount) {
  const double cutoff = 0.002;
  const int before = max_threads();
  for (const bool negative : {false, true}) {
    SCOPED_TRACE(negative ? "with a negative frequency" : "frequencies of at least 0");
    std::mt19937 rng(negative ? 7u : 5u);
    const int N = 1600, M = 40;
    Alleles ancestors(30, std::vector<int>(M));
    for (auto& a : ancestors)
      for (int& x : a) x = static_cast<int>(rng() % 3);
    Alleles alleles;
    std::vector<double> freq;
    const std::vector<double> palette = {0.0001, 0.0005, 0.0005, 0.001, cutoff, 0.003, 0.003, 0.004};
    for (int k = 0; k < N; ++k) {
      std::vector<int> a = ancestors[rng() % ancestors.size()];
      for (int j = static_cast<int>(rng() % 12); j > 0; --j) a[rng() % M] = static_cast<int>(rng() % 3);
      alleles.push_back(a);
      freq.push_back(palette[rng() % palette.size()]);
    }
    if (negative) freq[N / 2] = -0.05;
    const HapTable t = make_table(alleles, freq, {{{1, 1, 1, 1}}});
    HapTable reference = copy_table(t, M);
    const Merges want = plain::place_rare(reference, M, cutoff);
    ASSERT_GT(want.K, 300);
    if (negative) {
      ASSERT_LT(reference.freq[want.map[N / 2 + 1]], cutoff);
    }
    for (const int threads : {1, 2, 4, 15}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      use_threads(threads);
      HapTable fast = copy_table(t, M);
      const Merges got = place_rare(fast, M, cutoff);
      ASSERT_EQ(got.R, want.R);
      ASSERT_EQ(got.K, want.K);
      int differ = 0;
      for (int k = 1; k <= want.K; ++k) differ += got.merged[k] != want.merged[k];
      for (int h = 1; h <= N; ++h)
        differ += got.map[h] != want.map[h] || std::memcmp(&fast.freq[h], &reference.freq[h], sizeof(double)) != 0;
      EXPECT_EQ(differ, 0);
    }
  }
  use_threads(before);
}

// Allele codes beyond one byte take the step-by-step search.
TEST(PlaceRare, WideAlleleCodes) {
  HapTable t = make_table({{300, 0}, {310, 0}, {300, 1}}, {0.5, 0.45, 0.05}, {{{1, 2, 3, 3}}});
  const Merges m = place_rare(t, 2, 0.1);
  ASSERT_EQ(m.K, 1);
  EXPECT_EQ(m.map[3], 1);
  EXPECT_EQ(t.freq[1], 0.5 + 0.05);
}

TEST(MergeRareDeathTest, StopsWhenEveryHaplotypeIsRare) {
  GTEST_FLAG_SET(death_test_style, "fast");
  ScratchDir dir;
  InDir in(dir.path());
  const HapTable t = make_table({{0, 0}, {0, 1}, {1, 1}}, {0.3, 0.3, 0.4}, {{{1, 2, 3, 3}}});
  EXPECT_EXIT(
      {
        std::freopen("stdout", "w", stdout);
        merge(t, 2, 0.5, 1);
      },
      ::testing::ExitedWithCode(1), "^$");
  EXPECT_EQ(dir.read("stdout"),
            "no haplotype with frequencies more an 0.500000\n"
            " The minmum haplotype frequency cut-off should be increased\n");
  EXPECT_FALSE(dir.exists("mergerare.txt"));
  EXPECT_TRUE(dir.exists("result.txt"));
}

}  // namespace
}  // namespace qt
