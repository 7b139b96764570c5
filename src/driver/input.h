// Reading a run's input: the parameters file, then the pedigree data file
// into the genotype and trait tables; centring of the trait.
#pragma once

#include <string>

#include "haplotype/sample.h"

namespace qt {

// Reads "parameters" (into the run's parameters) and the pedigree data file
// it names.
Sample read_data();

// The parameters half of read_data; returns the pedigree data file name and
// the number of member lines it holds (nindiv).
struct PedigreeSource {
  std::string name;
  int nindiv = 0;
};
PedigreeSource read_parameters(const std::string& file = "parameters");

// The pedigree half of read_data.
Sample read_pedigree(const PedigreeSource& source);

// Centres the offspring trait values on their pooled mean.
void pre_data(Sample& s);

}  // namespace qt
