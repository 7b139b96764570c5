// Map order per chromosome and the trait conventions, worked out by hand.
#include <gtest/gtest.h>

#include "error.h"
#include "filters.h"
#include "pedigree.h"

namespace qt::import {
namespace {

// Lines are numbered from 1 in row order, so "m.bim:2" in a message means the second row given.
std::vector<Variant> variants(const std::vector<std::tuple<std::string, std::string, long>>& rows) {
  std::vector<Variant> out;
  long line = 0;
  for (const auto& [chrom, id, pos] : rows) {
    Variant v;
    v.chrom = chrom;
    v.id = id;
    v.pos = pos;
    v.line = ++line;
    out.push_back(v);
  }
  return out;
}

TEST(ImportPositions, RefusedPerChromosome) {
  struct Case {
    std::vector<std::tuple<std::string, std::string, long>> rows;
    std::string message;  // "" when accepted
  };
  const std::vector<Case> cases = {
      // Two chromosomes, each in order, the second starting below the first's end.
      {{{"1", "a", 100}, {"1", "b", 200}, {"2", "c", 50}, {"2", "d", 60}}, ""},
      // A single variant at 0 on a chromosome is no missing map.
      {{{"1", "a", 0}, {"2", "b", 0}, {"2", "c", 5}}, ""},
      {{{"1", "a", 100}, {"1", "b", 90}},
       "m.bim:2: expected positions in map order on chromosome \"1\", found 90 (\"b\") after 100 (\"a\")"},
      {{{"1", "a", 100}, {"1", "b", 200}, {"2", "c", 0}, {"2", "d", 0}, {"2", "e", 0}},
       "m.bim:3: expected increasing base-pair positions on chromosome \"2\", found all 3 variants from \"c\" "
       "(line 3) to \"e\" (line 5) at position 0: positions are missing; give them with --map FILE (ID, "
       "chromosome, bp)"},
      {{{"1", "a", 100}, {"2", "b", 100}, {"1", "c", 300}},
       "m.bim:3: expected the markers of each chromosome in one run of lines, found chromosome \"1\" again after \"2\""},
  };
  for (const Case& c : cases) {
    try {
      check_positions("m.bim", variants(c.rows));
      // Reached only when nothing was thrown, so a case that expects a message fails here. A case
      // that expects none fails in the handler instead.
      EXPECT_EQ(c.message, "") << "accepted";
    } catch (const ImportError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

TEST(ImportPositions, NeighboursAtOnePositionAreWarned) {
  // The pairs are a-b at 100 and c-d at 200; only the first is named. The warning is returned as
  // text, empty when there is nothing to report.
  EXPECT_EQ(check_positions("m.bim", variants({{"1", "a", 100}, {"1", "b", 100}, {"1", "c", 200}, {"1", "d", 200}})),
            "warning: 2 pairs of neighbouring variants share a position (the first: \"a\" and \"b\"); qtshare "
            "counts no shared length between them");
  EXPECT_EQ(check_positions("m.bim", variants({{"1", "a", 100}, {"1", "b", 101}})), "");
}

Pedigree traits(const std::vector<std::string>& values, const TraitRules& rules = {}) {
  Pedigree ped;
  ped.file = "t.fam";
  long line = 0;
  for (const std::string& v : values) {
    const std::string id = "p" + std::to_string(line);
    add_person(ped, {"F", id, "0", "0", "0", v}, ++line, rules);
  }
  return ped;
}

// One entry per person, each followed by a space: the trait's text, or "." for none. This keeps a
// known 0 apart from a missing value.
std::string known(const Pedigree& ped) {
  std::string out;
  for (const Person& p : ped.people) out += (p.has_trait ? p.trait : ".") + " ";
  return out;
}

TEST(ImportTraits, PlinkMissingCodes) {
  EXPECT_EQ(known(traits({"-9", "NA", "-9.0", "0", "1.5"})), ". . . 0 1.5 ");
  // The given code replaces -9 rather than joining it, so -9 becomes an ordinary value while NA
  // stays missing. Codes match by value: 0.0 counts as 0, just as -9.0 counted as -9 above.
  const TraitRules zero{std::string(1, '0')};
  EXPECT_EQ(known(traits({"-9", "NA", "0", "0.0", "1.5"}, zero)), "-9 . . . 1.5 ");
  // 0, 1 and 2 only: case/control, 0 missing; any other value makes it quantitative.
  Pedigree cc = traits({"1", "2", "0", "NA", "2"});
  // The call returns how many zeros it made missing and changes the pedigree itself; the NA is not
  // counted.
  EXPECT_EQ(case_control_zeros(cc), 1);
  EXPECT_EQ(known(cc), "1 2 . . 2 ");
  Pedigree q = traits({"1", "2", "0", "0.5"});
  EXPECT_EQ(case_control_zeros(q), 0);
  EXPECT_EQ(known(q), "1 2 0 0.5 ");
  // Zeros alone, with no 1 or 2 among them, are not taken for case/control coding.
  Pedigree zeros_only = traits({"0", "0"});
  EXPECT_EQ(case_control_zeros(zeros_only), 0);
}

}  // namespace
}  // namespace qt::import
