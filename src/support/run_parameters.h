// The parameters of one run, from the parameters file and the command line,
// and the analysis points derived from them.  The driver reads them once
// (driver/parameters.cpp, driver/main.cpp) and hands each stage what it
// uses; nothing keeps them at namespace scope, so that one process may run
// one folder after another.  The families' data (haplotype/sample.h) and
// every stage's results are passed between the stages as values too.
#pragma once

#include <cstdint>
#include <string>

#include "support/onebased.h"

namespace qt {

struct RunParameters {
  // From the parameters file, under the names it gives them.
  int FT = 0;                 // analysis mode: 2 runs the test and the report
  std::string pedigree_file;  // the pedigree data file
  std::string output;         // output file: haplotype table, then the report
  int Indicator = 0;          // 0 centres the offspring trait on its mean
  int nmarker = 0;            // number of markers
  IVector numall;             // [1..nmarker] allele count of each marker
  DVector mdist;              // [1..nmarker] position / 100000, rebased on marker 1 by set_points
  int permu = 0;              // number of sign-flip permutations
  int block = 0;              // markers per block in the estimation
  int INDM = 0;               // 1 merges rare haplotypes
  double alpha = 0.0;         // rare-haplotype frequency cut-off, read only when INDM is 1

  // The analysis points, set by set_points.
  int npoint = 0;  // number of analysis points (= nmarker)
  DVector loc1;    // [1..npoint] positions of the analysis points

  // From the command line.
  std::int64_t max_memory = 0;  // bytes the run may use (--max-memory); 0: what the process may use
  // --x-chromosome: the markers lie on the X chromosome (Sample::x_chromosome
  // carries it to the stages).
  bool x_chromosome = false;
};

}  // namespace qt
