// Reading back the result report that write_report appends to the output
// file: the header, one line per marker, the overall line.  The companion
// programs (the results collector, the plotter) read finished runs with it.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace qt {

// A report that is missing, cut short or malformed:
// "FILE: expected ..., found none" or "FILE:LINE: expected ..., found ...".
struct ReportError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Report {
  std::vector<std::string> pvalues;  // marker 1, 2, ... as printed ("%f"), or kUntested
  std::string overall;
};

// The report in `text`, the content of the output file `file`, of a run
// over nmarker markers.  Every p-value must be a number from 0 to 1, or
// NA at a marker the run did not test; the overall one is always a number.
Report parse_report(const std::string& text, const std::string& file, int nmarker);

}  // namespace qt
