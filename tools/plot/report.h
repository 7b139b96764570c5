// The study report: one self-contained HTML file with the three pictures
// inline, sortable tables of the top windows and SNPs, the settings and test,
// the runs' diagnostics and the import's log, from the collected tables.
#pragma once

#include <string>
#include <vector>

#include "genome.h"
#include "plotdata.h"

namespace qt::plot {

struct ReportInput {
  std::string snps_file, windows_file, collect_log;  // collect_log: its text, or empty
  const Genome* genome = nullptr;
  const std::vector<WindowRow>* windows = nullptr;
  GenomeOptions options;
  std::size_t top_windows = 20, top_snps = 50;
};

std::string render_report(const ReportInput& in);

}  // namespace qt::plot
