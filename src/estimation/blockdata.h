// What one marker block hands from the block loop to the enumeration and
// from the enumeration (with the offspring filter) to the block EM.
#pragma once

#include <cstdint>

#include "haplotype/cfgtable.h"
#include "support/memory_budget.h"
#include "support/onebased.h"
#include "support/sink.h"

namespace qt {

// The genotypes of one block, allele pairs ordered (first <= second, so a
// single missing allele is always the first).  Entry [..][m] belongs to
// global marker first + m - 1.
struct BlockGenotypes {
  int b = 0;      // block number, 1..NB
  int first = 0;  // global number of the block's first marker
  int nmark = 0;  // n_b, the block's marker count
  int sample = 0;  // number of families
  IVector numch;   // [1..sample] offspring count of each family
  IMatrix f1, f2, m1, m2;  // [family 1..sample][marker 1..n_b] father's, mother's alleles
  IArray c1, c2;           // [family][child 1..maxnumch][marker 1..n_b]
  IVector nall;            // [1..n_b] block allele counts: the radices of the codes
  const ConfigBudget* budget = nullptr;  // what the configuration lists may hold; none when null
};

// The families' configurations on one block after the offspring filter, as
// positions 1..nh in the candidate haplotype list.
struct BlockConfigs {
  int nh = 0;
  LVector hapcode;  // [1..nh] haplotype codes over the block, in order of first appearance
  CfgTable cfg;     // positions in hapcode
};

// Lists every family's compatible configurations on the block, filters them
// by the further children and builds the candidate haplotype list; its
// messages go to `out`.  Ends the run with the typing-error message when some
// family's genotypes at a marker admit no pair of parental genotypes.
BlockConfigs enumerate_block(const BlockGenotypes& g, Sink& out = Sink::standard());

}  // namespace qt
