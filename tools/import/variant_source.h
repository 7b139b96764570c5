// A genotype input read in passes, so that the import holds the calls of a
// bounded number of variants at a time whatever the size of the genome.  The
// first pass (opening the input) checks all of it and keeps the selected
// variants' map data; later passes read the calls of chosen variants again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "variants.h"

namespace qt::import {

class VariantSource {
 public:
  virtual ~VariantSource() = default;

  // Fills into[i]->calls with the calls of selected variant wanted[i]
  // (increasing numbers 0.. in the order of the input's selected variants;
  // two alleles per requested column, as Variant::calls).
  virtual void read(const std::vector<std::size_t>& wanted, const std::vector<Variant*>& into) = 0;
};

// What the first pass hands on: the selected variants in input order
// without calls, the source of their calls, and, when asked for, the number
// of selected variants at which each requested column has a missing allele.
struct OpenedInput {
  std::vector<Variant> variants;
  std::unique_ptr<VariantSource> source;
  std::vector<long> missing;
  std::vector<std::string> notes;  // for the log: what the reader let pass with a warning
};

// Calls of 2 bytes per allele: how many variants of `columns` requested
// columns fit in `bytes` (at least 1).
std::size_t variants_in(std::size_t bytes, std::size_t columns);

}  // namespace qt::import
