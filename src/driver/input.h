// Reading a run's input: the parameters file, then the pedigree data file
// into the genotype and trait tables; centring of the trait.
#pragma once

#include <string>
#include <vector>

#include "haplotype/sample.h"
#include "support/run_parameters.h"

namespace qt {

// Reads "parameters" into p and the pedigree data file it names (the
// method's read_data).
Sample read_input(RunParameters& p);

// The parameters half of read_input: reads `file` into p; returns the
// pedigree data file name and the number of member lines it holds (nindiv).
struct PedigreeSource {
  std::string name;
  int nindiv = 0;
};
PedigreeSource read_parameters(RunParameters& p, const std::string& file = "parameters");

// The pedigree half of read_input: the markers and their allele counts are
// p's.
Sample read_pedigree(const PedigreeSource& source, const RunParameters& p);

// What a parameters file says, for the programs that write one
// (qtshare-import, qtshare-simulate): the values in the order read_parameters
// reads them, each after its label line.
struct ParametersFile {
  std::string title;  // the first line, naming the program that wrote it
  int FT = 2;
  std::string pedigree_file, output;
  int Indicator = 0;
  std::vector<std::string> positions, alleles;  // per marker: bp, allele count
  int permu = 0;
  long nindiv = 0, families = 0;
  int block = 0;
  bool merge = false;
  std::string alpha;  // the cut-off as written, when merge
};

// The text of that parameters file: the one writer of the format that
// read_parameters reads.
std::string parameters_text(const ParametersFile& f);

// Centres the offspring trait values on their pooled mean (the method's
// pre_data).
void centre_traits(Sample& s);

}  // namespace qt
