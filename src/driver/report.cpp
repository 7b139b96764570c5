/*
 * Writes the p-value report twice, first to standard output and then to the end of the haplotype
 * table's file, using the header and labels that parse_report later looks for. The file is opened
 * before anything is printed, but a failed open stops the run only after the printed copy is
 * complete, so the user still sees the results.
 */
#include "driver/report.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/report_format.h"
#include "support/fail.h"

namespace qt {

namespace {

// "0.012000", or NA for a marker the run did not test (--core-markers).
std::string pvalue_text(double p) {
  if (std::isnan(p)) return kUntested;
  char text[64];
  std::snprintf(text, sizeof text, "%f", p);
  return text;
}

}  // namespace

void write_report(const std::string& file, const std::string& output, CDRow pvalue, double overall) {
  const int nmarker = static_cast<int>(pvalue.hi());
  std::FILE* f = std::fopen(file.c_str(), "a");
  // Saved now, because the printing below may change errno before the message needs it.
  const int open_error = errno;
  // The file header comes between the standard-output header and its lines.
  std::fputs(kReportPrintedHeader, stdout);
  if (f != nullptr) std::fputs(kReportFileHeader, f);
  for (int m = 1; m <= nmarker; ++m) std::printf("%s%s\n", marker_label(m).c_str(), pvalue_text(pvalue[m]).c_str());
  std::printf("%s%f\n", kOverallLabel, overall);
  if (f == nullptr)
    fail("cannot open the output file '" + output + "' to append the report: " +
         std::strerror(open_error));
  for (int m = 1; m <= nmarker; ++m) std::fprintf(f, "%s%s\n", marker_label(m).c_str(), pvalue_text(pvalue[m]).c_str());
  std::fprintf(f, "%s%f\n", kOverallLabel, overall);
  const bool written = std::fflush(f) == 0 && !std::ferror(f);
  const int write_error = errno;
  if (std::fclose(f) != 0 || !written)
    fail("cannot write the report to the output file '" + output + "': " +
         std::strerror(written ? errno : write_error));
}

}  // namespace qt
