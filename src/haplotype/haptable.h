// The haplotype table file: haplotypes with their frequencies and every
// family's compatible configurations ("compatable haplotype groups").
#pragma once

#include <string>

#include "haplotype/alleletable.h"
#include "haplotype/cfgtable.h"
#include "support/onebased.h"

namespace qt {

struct HapTable {
  int N = 0;        // number of haplotypes
  AlleleTable alleles;  // [1..N][1..M] alleles of each haplotype over all markers
  DVector freq;     // [1..N]
  CfgTable cfg;     // every family's Ci configurations (1..100) as haplotype numbers 1..N
};

// Writes the table over M markers to file (created or truncated).
void write_haptable(const std::string& file, const HapTable& t, int M);

// Reads a table of `families` families over M markers written by
// write_haptable back, in two passes.
HapTable read_haptable(const std::string& file, int families, int M);

}  // namespace qt
