// Checks and PLINK-style filters on the selected variants: map order per
// chromosome, the person missing rate (--mind), the variant missing rate
// (--geno) and the minor allele frequency among the founders (--maf).
#pragma once

#include <string>
#include <vector>

#include "variants.h"

namespace qt::import {

// Within each chromosome the positions must not decrease, and not all be
// equal (every position 0 is a .bim or .map without a map); the variants of
// one chromosome must be consecutive.  Throws naming the variants; returns a
// warning about neighbours at the same position, or "".
std::string check_positions(const std::string& file, const std::vector<Variant>& variants);

// One analysis folder holds one run of linked markers: one chromosome.
void require_one_chromosome(const std::string& file, const std::vector<Variant>& variants);

// Whether v's share of missing genotypes among rows exceeds max_rate; a
// genotype with a missing allele is missing.
bool too_missing(const Variant& v, const std::vector<int>& rows, double max_rate);

// Whether v's minor allele frequency among the founders' alleles is below
// min_maf; a variant no founder is typed for has frequency 0.
bool too_rare(const Variant& v, const std::vector<int>& founder_rows, double min_maf);

}  // namespace qt::import
