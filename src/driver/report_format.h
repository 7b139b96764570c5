// The layout of the result report, shared by its writer and its reader.
#pragma once

#include <string>

namespace qt {

constexpr const char* kReportTitle = "The pvalues of the tests";
// Before the lines of the report in the output file.
constexpr const char* kReportFileHeader = "\n\nThe pvalues of the tests\n\n";
// Before the lines of the report on standard output.
constexpr const char* kReportPrintedHeader = "\n\nThe pvalues of the test\n";
constexpr const char* kOverallLabel = "Overall     ";
// The p-value of a marker that the run did not test (--core-markers).
constexpr const char* kUntested = "NA";

// "12th marker  ": the label of marker m's line, followed by its p-value.
inline std::string marker_label(int m) { return std::to_string(m) + "th marker  "; }

}  // namespace qt
