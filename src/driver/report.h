// The result report: the p-values on standard output and appended to the
// output file behind the haplotype table.
#pragma once

#include "support/onebased.h"

namespace qt {

void write_report(CDRow pvalue, double overall);

}  // namespace qt
