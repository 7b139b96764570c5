// The result report: the p-values on standard output and appended to the
// output file behind the haplotype table.
#pragma once

#include <string>

#include "support/onebased.h"

namespace qt {

// Prints the report of pvalue[1..nmarker] and appends it to `file`, which
// holds the haplotype table of the output file `output` (its staged copy
// while the run goes on).  A NaN p-value, a marker not tested
// (--core-markers), is written NA.
void write_report(const std::string& file, const std::string& output, CDRow pvalue, double overall);

}  // namespace qt
