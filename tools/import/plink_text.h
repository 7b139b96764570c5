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
Pedigree read_ped_pedigree(const std::string& prefix, const TraitRules& rules);

// The selected variants of PREFIX.map in file order, with the calls of the
// requested .ped lines (column j = j-th individual line), alleles in the
// order they first appear ("0" is a missing allele).
std::vector<Variant> read_ped_variants(const std::string& prefix, Selection& sel,
                                       const Columns& columns);

}  // namespace qt::import
