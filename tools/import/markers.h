// The markers that are written: the selected variants that are polymorphic
// in the families once Mendelian errors are blanked, each with its alleles
// recoded 0..K-1.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "families.h"
#include "mendel.h"
#include "variants.h"

namespace qt::import {

// (family, variant) pairs whose genotypes are written as missing.
using Blanked = std::set<std::pair<int, int>>;

struct Marker {
  int variant = 0;                   // index into the variants
  std::vector<std::string> alleles;  // the allele behind output code 0, 1, ...
  std::vector<int> code_of;          // input code -> output code, -1 for alleles not seen
};

// Keeps the variants with at least two distinct alleles among the genotypes
// that are written (members of the families, blanked pairs left out), in
// their input order.  Alleles that none of those genotypes carries are
// dropped; the others keep the input's order (so REF stays code 0 whenever
// it is seen).
std::vector<Marker> choose_markers(const Families& fam, const std::vector<Variant>& variants,
                                   const Blanked& blanked);

}  // namespace qt::import
