// The parameters of one run, from the parameters file and the command line,
// and the analysis points derived from them.  The families' data
// (haplotype/sample.h) and every stage's results are passed between the
// stages as values.
#pragma once

#include <cstdint>
#include <string>

#include "support/onebased.h"

namespace qt {

inline int FT = 0;          // analysis mode: 2 runs the test and the report (parameters)
inline std::string pedigree_file;  // the pedigree data file (parameters)
inline std::string output;  // output file: haplotype table, then the report (parameters)
inline int Indicator = 0;   // 0 centres the offspring trait on its mean (parameters)
inline int nmarker = 0;     // number of markers (parameters)
inline IVector numall;      // [1..nmarker] allele count of each marker (parameters)
inline DVector mdist;       // [1..nmarker] position / 100000, rebased on marker 1 by set_points
inline int permu = 0;       // number of sign-flip permutations (parameters)
inline int block = 0;       // markers per block in the estimation (parameters)
inline int INDM = 0;        // 1 merges rare haplotypes (parameters)
inline double alpha = 0.0;  // rare-haplotype frequency cut-off, read only when INDM is 1

inline int npoint = 0;  // number of analysis points (= nmarker), set by set_points
inline DVector loc1;    // [1..npoint] positions of the analysis points, set by set_points

inline std::int64_t max_memory = 0;  // bytes the run may use (--max-memory); 0: what the process may use
// --x-chromosome: the markers lie on the X chromosome.  Every father carries
// one X, written as his one allele twice; so does every son, who has it from
// his mother (which offspring are sons is Sample::son).
inline bool x_chromosome = false;

}  // namespace qt
