// PLINK text filesets: PREFIX.ped (six pedigree columns, then two alleles
// per variant, "0" missing) and PREFIX.map (chromosome, ID, cM, bp).
#pragma once

#include <string>
#include <vector>

#include "pedigree.h"
#include "variants.h"

namespace qt::import {

// The pedigree columns of PREFIX.ped; checks that every line has two
// alleles for each variant of PREFIX.map.
Pedigree read_ped_pedigree(const std::string& prefix);

// The selected variants of PREFIX.map in file order, with the calls of the
// requested .ped lines (column j = j-th individual line).  A .ped file does
// not order a variant's alleles, so they are coded by their count over all
// lines of the file, the most frequent first (PLINK's A2, then A1), ties in
// the order the alleles first appear.  Variants with a negative position are
// left out, as PLINK does.
std::vector<Variant> read_ped_variants(const std::string& prefix, const Selection& sel,
                                       const Columns& columns);

}  // namespace qt::import
