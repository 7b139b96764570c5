// The haplotype table file: haplotypes with their frequencies and every
// family's compatible configurations ("compatable haplotype groups").
#pragma once

#include <string>

#include "support/onebased.h"

namespace qt {

struct HapTable {
  int N = 0;               // number of haplotypes
  IMatrix alleles;         // [1..N][1..M] alleles of each haplotype over all markers
  DVector freq;            // [1..N]
  IVector count;           // [1..sample] Ci, configurations per family (1..100)
  IMatrix ff, fs, mf, ms;  // ragged [family][1..Ci] haplotype numbers: father first,
                           // father second, mother first, mother second
};

// Writes the table over M markers to file (created or truncated).
void write_haptable(const std::string& file, const HapTable& t, int M);

// Reads a table written by write_haptable back, in two passes, with the
// process-wide nmarker and sample.
HapTable read_haptable(const std::string& file);

}  // namespace qt
