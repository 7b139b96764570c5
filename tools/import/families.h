// Nuclear families from a general pedigree: one family per father-mother
// pair that has at least one offspring with a trait value and genotypes.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pedigree.h"
#include "variants.h"

namespace qt::import {

// Someone who appears in a family: an offspring, or a parent (who may be
// missing from the pedigree file or from the genotype data).  One entry per
// person, however many families they belong to.
struct Member {
  std::string fid, iid;
  int person = -1;  // position in the pedigree, -1 when the pedigree has no line for them
  int column = -1;  // row of the variants' calls, -1 when not genotyped
  // 1 male, 2 female, 0 unknown: the pedigree's sex code, or for a parent
  // the pedigree has no line for, the sex of a father or mother.
  int sex = 0;
};

// Allele s (0 or 1) of member m at variant v, -1 when missing.
inline int allele_of(const Variant& v, const Member& m, int s) {
  return m.column < 0 ? -1 : v.calls[2 * static_cast<std::size_t>(m.column) + s];
}

struct Family {
  std::string fid;
  int father = 0, mother = 0;   // members
  std::vector<int> offspring;   // members, in pedigree order
};

struct Families {
  std::vector<Member> members;
  std::vector<Family> families;  // in the order of their first offspring in the pedigree
  // What was left out or filled in, for the log.
  int no_trait = 0;            // offspring without a trait value
  int no_covariates = 0;       // offspring with a trait but without covariate values
  int one_parent_unknown = 0;  // offspring with a trait but a father or mother "0"
  int untyped_offspring = 0;   // offspring with a trait but no genotypes
  int absent_parents = 0;      // parents without a line in the pedigree
  int untyped_parents = 0;     // parents with a line but no genotypes

  int offspring() const;       // offspring over all families
};

// column_of_person[p]: row of person p in the variants' calls, or -1.
//
// An offspring is anyone with a father and a mother other than "0"; they are
// kept when they have a trait value and genotypes.  Offspring with only one
// known parent are left out (their siblings by the same known parent need
// not share the other parent), and so are those without covariate values
// when covariates are given.  A parent without a pedigree line or without
// genotypes is kept with all alleles missing.  Someone who is an offspring in
// one family and a parent in another belongs to both.
Families build_families(const Pedigree& ped, const std::vector<int>& column_of_person);

}  // namespace qt::import
