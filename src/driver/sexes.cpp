/*
 * Matches a list of sexes to the families of a sample by position, then checks the genotypes of
 * its males. read_lines splits the file into records without knowing the families; read_sexes
 * walks those records family by family and marks the sons. A second pass over the sample reads
 * these marks, so it must come after the first. The sample's family sizes and genotypes have to be
 * filled in before the call.
 */
#include "driver/sexes.h"

#include <vector>

#include "support/fail.h"
#include "support/message.h"
#include "support/textin.h"

namespace qt {
namespace {

// The line number is kept because blank lines are skipped, so a record's index does not give its
// place in the file.
struct SexLine {
  int family = 0, sex = 0;
  long line = 0;
};

std::vector<SexLine> read_lines(const std::string& file) {
  TextIn in(file);
  if (!in.is_open()) fail("cannot open the sexes file " + printable(file) + " (--x-chromosome)");
  std::vector<SexLine> lines;
  std::string text, family, sex, extra;
  for (;;) {
    const long at = in.line();
    if (!in.read_line(text)) break;
    std::vector<std::string> fields;
    std::size_t i = 0;
    while (i < text.size()) {
      while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
      // After trailing blanks start equals the text's length and no field is added: "3 1 " gives
      // two fields. The range from tab to carriage return also strips the end of a CRLF line.
      const std::size_t start = i;
      while (i < text.size() && !(text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
      if (i > start) fields.push_back(text.substr(start, i - start));
    }
    if (fields.empty()) continue;
    if (fields.size() != 2)
      fail_at(file, at, "2 fields (family number, sex 1 or 2)", std::to_string(fields.size()));
    SexLine l;
    l.line = at;
    if (!parse_int(fields[0], l.family))
      fail_at(file, at, "the family number (an integer)", describe_field(fields[0], false));
    if (!parse_int(fields[1], l.sex) || (l.sex != 1 && l.sex != 2))
      fail_at(file, at, "the sex: 1 (male) or 2 (female)", describe_field(fields[1], false));
    lines.push_back(l);
  }
  return lines;
}

// A male's genotype at marker m: one allele, twice (or once with the other
// missing), or missing.
bool hemizygous(int a, int b) { return a == b || a == -1 || b == -1; }

[[noreturn]] void heterozygous_male(const std::string& pedigree, int i, const std::string& who, int m, int a,
                                    int b) {
  fail(printable(pedigree) + ": family " + std::to_string(i) + ": " + who + " is heterozygous (" +
       std::to_string(a) + " " + std::to_string(b) + ") at marker " + std::to_string(m) +
       "; on the X chromosome a male carries one allele: write it twice, or -1 -1 for a missing call");
}

}  // namespace

void read_sexes(const std::string& file, const std::string& pedigree, int nmarker, Sample& s) {
  const std::vector<SexLine> lines = read_lines(file);
  long total = 0;
  // Two parents plus the offspring: families with 1 and 3 offspring need 3 + 5 = 8 lines. The
  // count must match before the walk below, which indexes lines without a further bounds check.
  for (int i = 1; i <= s.families; ++i) total += s.numch[i] + 2;
  if (static_cast<long>(lines.size()) != total)
    fail(printable(file) + ": expected " + std::to_string(total) + " lines, one per member line of " +
         printable(pedigree) + ", found " + std::to_string(lines.size()));
  s.son = ihmatrix(1, s.families, s.numch);
  s.x_chromosome = true;
  std::size_t r = 0;
  for (int i = 1; i <= s.families; ++i) {
    const int members = s.numch[i] + 2;
    for (int k = 0; k < members; ++k) {
      const SexLine& l = lines[r + static_cast<std::size_t>(k)];
      // Numbers are compared only with each other, never with i, so families numbered 10 and 20
      // pass. The second half catches a family that runs on too long: its extra line would open
      // the next family under the same number.
      if (l.family != lines[r].family || (k == 0 && r > 0 && l.family == lines[r - 1].family))
        fail_at(file, l.line,
                "family " + std::to_string(i) + " of " + printable(pedigree) + " on " + std::to_string(members) +
                    " lines in a row, numbered alike",
                "family number " + std::to_string(l.family));
      // read_lines admits only 1 and 2, so a sex that is not 1 can be reported as "2".
      if (k == 0 && l.sex != 1) fail_at(file, l.line, "the father of family " + std::to_string(i) + ": sex 1", "2");
      if (k == 1 && l.sex != 2) fail_at(file, l.line, "the mother of family " + std::to_string(i) + ": sex 2", "1");
      // Members 0 and 1 are the parents, so member 2 is offspring 1.
      if (k >= 2) s.son[i][k - 1] = l.sex == 1 ? 1 : 0;
    }
    r += static_cast<std::size_t>(members);
  }
  for (int i = 1; i <= s.families; ++i) {
    for (int m = 1; m <= nmarker; ++m)
      if (!hemizygous(s.father1[i][m], s.father2[i][m]))
        heterozygous_male(pedigree, i, "the father", m, s.father1[i][m], s.father2[i][m]);
    for (int k = 1; k <= s.numch[i]; ++k) {
      // Daughters are skipped, since they may carry two different alleles.
      if (s.son[i][k] != 1) continue;
      for (int m = 1; m <= nmarker; ++m)
        if (!hemizygous(s.child1[i][k][m], s.child2[i][k][m]))
          heterozygous_male(pedigree, i, "offspring " + std::to_string(k) + " (a son)", m, s.child1[i][k][m],
                            s.child2[i][k][m]);
    }
  }
}

}  // namespace qt
