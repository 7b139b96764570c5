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

// The rows (0..nrows-1) whose share of missing genotypes over the variants
// exceeds max_rate; a genotype with a missing allele is missing.
std::vector<int> missing_people(const std::vector<Variant>& variants, std::size_t nrows, double max_rate);

// Removes the variants whose share of missing genotypes among rows exceeds
// max_rate.
void drop_missing_variants(std::vector<Variant>& variants, const std::vector<int>& rows, double max_rate);

// Removes the variants whose minor allele frequency among the founders'
// alleles (one minus the frequency of the commonest allele) is below
// min_maf; a variant no founder is typed for has frequency 0.
void drop_rare_variants(std::vector<Variant>& variants, const std::vector<int>& founder_rows, double min_maf);

}  // namespace qt::import
