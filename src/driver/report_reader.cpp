#include "driver/report_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "driver/report_format.h"
#include "support/message.h"

namespace qt {
namespace {

// A printed p-value: the whole of `field`, a number from 0 to 1.
bool is_pvalue(const std::string& field) {
  if (field.empty()) return false;
  char* end = nullptr;
  const double p = std::strtod(field.c_str(), &end);
  return *end == '\0' && std::isfinite(p) && p >= 0 && p <= 1;
}

}  // namespace

Report parse_report(const std::string& text, const std::string& file, int nmarker) {
  const std::string header = kReportFileHeader;
  const std::size_t at = text.find(header);
  if (at == std::string::npos)
    throw ReportError(expected_in(file, "the report \"" + std::string(kReportTitle) + "\" after the haplotype table",
                                  "none"));
  std::size_t pos = at + header.size();
  const auto line_of = [&](std::size_t p) {
    return 1 + static_cast<long>(std::count(text.begin(), text.begin() + static_cast<long>(std::min(p, text.size())), '\n'));
  };
  // The next line without its end; false at the end of the text.
  const auto next_line = [&](std::string& out) {
    out.clear();
    if (pos >= text.size()) return false;
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    out = text.substr(pos, end - pos);
    pos = end + 1;
    return true;
  };
  // The value after `label` on the next line, or a ReportError expecting
  // `what`; with untested, NA (a marker that a run with --core-markers did
  // not test) too.
  // The line's number is counted only for the message: counting it for
  // every marker read the whole haplotype table above again each time.
  const auto value_after = [&](const std::string& label, const std::string& what, bool untested) {
    const std::size_t start = pos;
    std::string l;
    const bool got = next_line(l);
    const std::string value = got && l.rfind(label, 0) == 0 ? l.substr(label.size()) : std::string();
    if (!got || l.rfind(label, 0) != 0 || !(is_pvalue(value) || (untested && value == kUntested)))
      throw ReportError(expected_at(file, line_of(start), what, got ? quoted(l) : std::string("the end of the file")));
    return l.substr(label.size());
  };
  // Built by appending: g++ 12 warns falsely (-Wrestrict) on a literal
  // added to a temporary string here.
  const auto line_shape = [](const std::string& label) {
    std::string shape = "\"";
    shape += label;
    shape += "<p-value>\"";
    return shape;
  };
  Report report;
  for (int m = 1; m <= nmarker; ++m) {
    const std::string label = marker_label(m);
    report.pvalues.push_back(
        value_after(label, line_shape(label) + " for marker " + std::to_string(m) + " of " + std::to_string(nmarker),
                    true));
  }
  report.overall = value_after(kOverallLabel, line_shape(kOverallLabel), false);
  return report;
}

}  // namespace qt
