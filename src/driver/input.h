// Reading a run's input: the parameters file, then the pedigree data file
// into the genotype and trait tables; centring of the trait.
#pragma once

#include <string>
#include <vector>

#include "driver/parameters_file.h"  // the format, for the programs that write it
#include "haplotype/sample.h"
#include "support/run_parameters.h"

namespace qt {

// Reads "parameters" into p and the pedigree data file it names (the
// method's read_data).
Sample read_input(RunParameters& p);

// The parameters half of read_input: reads `file` into p; returns the
// pedigree data file name and the number of member lines it holds (nindiv).
// A file that is not a parameters file ends the run with a message naming
// its line.
struct PedigreeSource {
  std::string name;
  int nindiv = 0;
};
PedigreeSource read_parameters(RunParameters& p, const std::string& file = "parameters");

// The pedigree half of read_input: the markers and their allele counts are
// p's.
Sample read_pedigree(const PedigreeSource& source, const RunParameters& p);

// Centres the offspring trait values on their pooled mean (the method's
// pre_data).
void centre_traits(Sample& s);

}  // namespace qt
