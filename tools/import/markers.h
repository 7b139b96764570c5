// The markers that are written: the selected variants that are polymorphic
// in the families once Mendelian errors are blanked, each with its alleles
// recoded 0..K-1 by one rule whatever the input's order.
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

// The coding rule, as markers.tsv, the log and docs/import.md state it.
extern const char* const kCodingRule;

struct Marker {
  int variant = 0;                   // index into the variants
  std::vector<std::string> alleles;  // the allele behind output code 0, 1, ...
  std::vector<int> code_of;          // input code -> output code, -1 for alleles not seen
};

// Keeps the variants with at least two distinct alleles among the genotypes
// that are written (members of the families, blanked pairs left out), in
// their input order.  Alleles that none of those genotypes carries are
// dropped.  The others are coded by their count among the founders (the
// calls of founder_rows), the most frequent 0, ties in the byte order of the
// allele names, so that the codes do not depend on how the input ordered
// the alleles (REF/ALT, A1/A2 or the order in a .ped file).
std::vector<Marker> choose_markers(const Families& fam, const std::vector<Variant>& variants, const Blanked& blanked,
                                   const std::vector<int>& founder_rows);

// The same for one variant (number `variant`), with the families blanked at
// it in increasing order; false when it is not written.
bool choose_marker(const Families& fam, const Variant& var, int variant, const std::vector<int>& blanked,
                   const std::vector<int>& founder_rows, Marker& m);

}  // namespace qt::import
