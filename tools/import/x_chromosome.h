// The X chromosome in an import.  A father carries one X and passes it to
// every daughter and to no son; a son has his one X from his mother.  PLINK
// writes a male's X call as his allele twice.  So on X the offspring of
// unknown sex are left out, a heterozygous call of a male is a typing error,
// and someone coded male who is heterozygous at many X markers is no male.
#pragma once

#include <string>
#include <vector>

#include "families.h"
#include "variants.h"

namespace qt::import {

// Whether a variant lies on X.
inline bool on_x(const Variant& v) { return chrom_kind(v.chrom) == ChromKind::x; }

// Refuses a parent whose sex is unknown, naming the person (file: the
// pedigree file, for the message).
void check_parent_sexes(const Families& fam, const std::string& file);

// What X leaves out: the offspring of unknown sex, and the families left
// with none.
struct XLeftOut {
  int offspring = 0, families = 0;
};
XLeftOut left_out_on_x(const Families& fam);

// The genotyped males of the families (fathers and sons), each once, in the
// family of his first appearance.
struct Male {
  int member = 0, family = 0;
};
std::vector<Male> family_males(const Families& fam);

// A male's heterozygous call at one variant: his place in the males' list
// and his two alleles.
struct MaleCall {
  int male = 0, a1 = -1, a2 = -1;
};

// Blanks the heterozygous calls of the males at v (which lies on X); adds
// them to `found` when it is given.
void blank_male_heterozygotes(Variant& v, const Families& fam, const std::vector<Male>& males,
                              std::vector<MaleCall>* found);

// Refuses, naming the people and their counts, when someone coded male is
// heterozygous at so many X markers (at least 5, and more than 5 % of the
// X markers) that his sex code must be wrong: typing errors are far rarer.
// heterozygous[k]: the X markers at which male k is heterozygous.
void check_male_heterozygosity(const Families& fam, const std::vector<Male>& males,
                               const std::vector<int>& heterozygous, long x_markers, const std::string& file);

}  // namespace qt::import
