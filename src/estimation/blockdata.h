// What one marker block hands from the block loop to the enumeration and
// from the enumeration (with the offspring filter) to the block EM.
#pragma once

#include <cstdint>

#include "haplotype/cfgtable.h"
#include "haplotype/sample.h"
#include "support/memory_budget.h"
#include "support/onebased.h"
#include "support/sink.h"

namespace qt {

// The sample's genotypes over one block's markers 1..n_b, allele pairs
// ordered (first <= second, so a single missing allele is always the first).
// Entry [..][m] belongs to global marker first + m - 1; the traits are unused.
struct BlockGenotypes : Sample {
  int b = 0;      // block number, 1..NB
  int first = 0;  // global number of the block's first marker
  int nmark = 0;  // n_b, the block's marker count
  IVector nall;   // [1..n_b] block allele counts: the radices of the codes
  const ConfigBudget* budget = nullptr;  // what the configuration lists may hold; none when null
};

// The families' configurations on one block after the offspring filter, as
// positions 1..nh in the candidate haplotype list.
struct BlockConfigs {
  int nh = 0;
  bool x_chromosome = false;  // the block's markers lie on the X chromosome
  LVector hapcode;  // [1..nh] haplotype codes over the block, in order of first appearance
  CfgTable cfg;     // positions in hapcode
};

// Lists every family's compatible configurations on the block, filters them
// by the further children and builds the candidate haplotype list; its
// messages go to `out`.  Ends the run with the typing-error message when some
// family's genotypes at a marker admit no pair of parental genotypes.
BlockConfigs enumerate_block(const BlockGenotypes& g, Sink& out = Sink::standard());

}  // namespace qt
