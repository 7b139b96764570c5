/*
 * Applies the rules of X to the families and calls of an import, refusing what cannot be repaired
 * and blanking single impossible calls. The list of genotyped males ties the steps together: a
 * male's place in it identifies him in the calls found at each variant and in the counts of the
 * final check. That list must therefore stay the same, in the same order, from the blanking to the
 * check.
 */
#include "x_chromosome.h"

#include "error.h"

namespace qt::import {
namespace {

// A male heterozygous at at least this many X markers, and at more than
// kMostHeterozygousShare of them, cannot be male.
constexpr int kFewestHeterozygous = 5;
constexpr double kMostHeterozygousShare = 0.05;
constexpr std::size_t kNamed = 5;  // people named in the message at most

std::string person_name(const Member& m) { return "individual " + shown(m.iid) + " of family " + shown(m.fid); }

}  // namespace

void check_parent_sexes(const Families& fam, const std::string& file) {
  for (const Family& f : fam.families)
    for (const int p : {f.father, f.mother})
      if (fam.members[p].sex == 0)
        throw ImportError(file + ": " + person_name(fam.members[p]) + " is a " + (p == f.father ? "father" : "mother") +
                          " whose sex is not known (sex 0), which the X chromosome cannot do without: give the sex, "
                          "or leave X out (--chr, --exclude)");
}

XLeftOut left_out_on_x(const Families& fam) {
  XLeftOut out;
  for (const Family& f : fam.families) {
    int known = 0;
    // The conditional chooses which counter to raise. Offspring of sexes 0 and 0 add 2 offspring
    // and 1 family; sexes 0 and 1 add 1 offspring and no family.
    for (int c : f.offspring) (fam.members[c].sex == 0 ? out.offspring : known) += 1;
    if (known == 0) ++out.families;
  }
  return out;
}

std::vector<Male> family_males(const Families& fam) {
  std::vector<Male> males;
  std::vector<char> seen(fam.members.size(), 0);
  for (std::size_t i = 0; i < fam.families.size(); ++i) {
    const Family& f = fam.families[i];
    // The father counts as male by his role, a child only by sex code 1. A man who is a son in one
    // family and the father in a later one is kept once, under the earlier.
    std::vector<int> people{f.father};
    for (int c : f.offspring)
      if (fam.members[c].sex == 1) people.push_back(c);
    for (int m : people)
      if (!seen[m] && fam.members[m].column >= 0) {
        seen[m] = 1;
        males.push_back({m, static_cast<int>(i)});
      }
  }
  return males;
}

void blank_male_heterozygotes(Variant& v, const Families& fam, const std::vector<Male>& males,
                              std::vector<MaleCall>* found) {
  for (std::size_t k = 0; k < males.size(); ++k) {
    // Each column holds two alleles side by side, so column 3 is at calls[6] and calls[7]. A call
    // with either allele missing (negative) is left as it is.
    const std::size_t at = 2 * static_cast<std::size_t>(fam.members[males[k].member].column);
    const int a = v.calls[at], b = v.calls[at + 1];
    if (a < 0 || b < 0 || a == b) continue;
    if (found != nullptr) found->push_back({static_cast<int>(k), a, b});
    v.calls[at] = v.calls[at + 1] = -1;
  }
}

void check_male_heterozygosity(const Families& fam, const std::vector<Male>& males,
                               const std::vector<int>& heterozygous, long x_markers, const std::string& file) {
  std::string named;
  std::size_t wrong = 0;
  for (std::size_t k = 0; k < males.size(); ++k) {
    const int h = heterozygous[k];
    // Both limits must be passed: with 40 X markers 5 heterozygous calls are enough, with 1000 it
    // takes 51.
    if (h < kFewestHeterozygous || !(h > kMostHeterozygousShare * static_cast<double>(x_markers))) continue;
    if (++wrong <= kNamed)
      named += (named.empty() ? "" : ", ") + person_name(fam.members[males[k].member]) + " (" + std::to_string(h) +
               " of the " + std::to_string(x_markers) + " X markers)";
  }
  if (wrong > 0)
    throw ImportError(file + ": " + std::to_string(wrong) +
                      (wrong == 1 ? " person coded male is" : " people coded male are") +
                      " heterozygous at many X markers, which one X cannot be: " + named +
                      (wrong > kNamed ? " and " + std::to_string(wrong - kNamed) + " more" : "") +
                      "; correct the sex codes, or leave X out (--chr, --exclude)");
}

}  // namespace qt::import
