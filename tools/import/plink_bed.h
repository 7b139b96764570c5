// PLINK 1 binary filesets: PREFIX.bed (SNP-major genotypes), PREFIX.bim
// (variants), PREFIX.fam (samples, read as the pedigree).
#pragma once

#include <string>
#include <vector>

#include "variant_source.h"
#include "variants.h"

namespace qt::import {

// The selected variants of PREFIX.bim in file order; their calls for the
// requested sample columns come from PREFIX.bed, read again at each variant
// as needed.  nsamples is the number of lines of PREFIX.fam.  Code 0 is A2
// (the sixth .bim column, the major or reference allele in files PLINK
// writes), code 1 is A1 (the fifth); an allele PLINK names "0" (not seen) is
// named A2 or A1.  Checks the .bed's exact length and that the unused bits
// of each variant's last byte are 0.
OpenedInput open_bed(const std::string& prefix, int nsamples, Selection& sel, const Columns& columns,
                     bool count_missing);

}  // namespace qt::import
