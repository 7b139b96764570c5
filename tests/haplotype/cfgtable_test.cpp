// The configuration table: its allocator, its copy, and the edits merging
// makes (recoding through a map, comparing and removing configurations).
#include "haplotype/cfgtable.h"

#include <gtest/gtest.h>

#include <vector>

#include "estimation/emtestutil.h"
#include "testutil.h"

namespace qt {
namespace {

using testing::Cfg;
using testing::cfgs;
using testing::family_of;

TEST(CfgTable, ColumnsAreFatherFirstFatherSecondMotherFirstMotherSecond) {
  const CfgTable c = cfgs({{{1, 2, 3, 4}}, {}});
  EXPECT_EQ(c.families(), 2);
  EXPECT_EQ(c.ff[1][1], 1);
  EXPECT_EQ(c.fs[1][1], 2);
  EXPECT_EQ(c.mf[1][1], 3);
  EXPECT_EQ(c.ms[1][1], 4);
  // A family without configurations is still counted by families(), with n at 0.
  EXPECT_EQ(c.n[2], 0);
}

TEST(CfgTable, EraseMovesTheLaterConfigurationsUp) {
  struct Case {
    const char* name;
    int j;
    std::vector<Cfg> want;
  };
  const std::vector<Cfg> three = {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}};
  const Case cases[] = {
      {"the first", 1, {{2, 2, 2, 2}, {3, 3, 3, 3}}},
      {"a middle one", 2, {{1, 1, 1, 1}, {3, 3, 3, 3}}},
      {"the last", 3, {{1, 1, 1, 1}, {2, 2, 2, 2}}},
  };
  for (const Case& c : cases) {
    // Family 1 is a bystander: its row of nines must come through unchanged while family 2 loses a
    // configuration.
    CfgTable t = cfgs({{{9, 9, 9, 9}}, three});
    t.erase(2, c.j);
    EXPECT_EQ(family_of(t, 2), c.want) << c.name;
    EXPECT_EQ(family_of(t, 1), (std::vector<Cfg>{{9, 9, 9, 9}})) << c.name;
  }
}

TEST(CfgTable, RecodeAndSameComparePositionByPosition) {
  // The first two configurations differ only in the mother's pair, 3 4 against 4 3, so they become
  // equal once 4 is merged into 3.
  CfgTable t = cfgs({{{1, 2, 3, 4}, {1, 2, 4, 3}, {3, 2, 1, 4}}});
  EXPECT_FALSE(t.same(1, 1, 2));
  const IVector map = testing::ivec({1, 2, 3, 3});  // 4 merges into 3
  // Each code h is replaced by map[h], with the map counted from 1: 1, 2 and 3 stay and 4 becomes
  // 3, which turns {1, 2, 4, 3} into {1, 2, 3, 3}.
  t.recode(1, map);
  EXPECT_EQ(family_of(t, 1), (std::vector<Cfg>{{1, 2, 3, 3}, {1, 2, 3, 3}, {3, 2, 1, 3}}));
  EXPECT_TRUE(t.same(1, 1, 2));
  EXPECT_FALSE(t.same(1, 1, 3));  // the same haplotypes in other places
}

TEST(CfgTable, ACopyIsIndependent) {
  const CfgTable a = cfgs({{{1, 2, 3, 4}, {4, 3, 2, 1}}});
  CfgTable b = copy(a);
  // Changes both a stored code and, through erase, the number of configurations, so storage shared
  // between the two tables would show in a.
  b.ff[1][1] = 7;
  b.erase(1, 2);
  EXPECT_EQ(family_of(a, 1), (std::vector<Cfg>{{1, 2, 3, 4}, {4, 3, 2, 1}}));
  EXPECT_EQ(family_of(b, 1), (std::vector<Cfg>{{7, 2, 3, 4}}));
}

}  // namespace
}  // namespace qt
