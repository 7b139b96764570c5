// The sexes of a run on the X chromosome (--x-chromosome FILE): one line
// per member line of the pedigree data file, in its order, each holding the
// family number and the sex (1 male, 2 female).  Fathers are male and
// mothers female by their place; what the file adds is which offspring are
// sons.
#pragma once

#include <string>

#include "haplotype/sample.h"

namespace qt {

// Reads `file` against the families of s, marks the sons in s.son and s as
// lying on the X chromosome, and checks that every father and son carries
// one allele at each of the nmarker markers (his allele twice, or missing).  Ends the run with a located message when the
// file does not describe s or a male is heterozygous.
void read_sexes(const std::string& file, const std::string& pedigree, int nmarker, Sample& s);

}  // namespace qt
