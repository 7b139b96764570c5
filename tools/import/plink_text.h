// PLINK text filesets: PREFIX.ped (six pedigree columns, then two alleles
// per variant, "0" missing) and PREFIX.map (chromosome, ID, cM, bp).
#pragma once

#include <string>
#include <vector>

#include "pedigree.h"
#include "variant_source.h"
#include "variants.h"

namespace qt::import {

// The pedigree columns of PREFIX.ped; checks that every line has two
// alleles for each variant of PREFIX.map.
Pedigree read_ped_pedigree(const std::string& prefix, const TraitRules& rules);

// The selected variants of PREFIX.map in file order, alleles in the order
// they first appear in the .ped ("0" is a missing allele); the calls of the
// requested .ped lines (column j = j-th individual line) are kept
// variant-major in an unlinked temporary file in scratch_dir, 4 bytes per
// genotype, and read from there; the lines go there in blocks of at most
// `buffer` bytes.
OpenedInput open_ped(const std::string& prefix, Selection& sel, const Columns& columns, bool count_missing,
                     const std::string& scratch_dir, std::size_t buffer);

}  // namespace qt::import
