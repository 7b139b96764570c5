// A finished run folder: the map and the output file's name from
// "parameters", the p-values from the result report appended to the output
// file, marker names from an optional "markers.tsv".
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "driver/input.h"
#include "driver/report_reader.h"
#include "support/linereader.h"
#include "plotdata.h"
#include "support/message.h"
#include "support/state.h"
#include "tables.h"

namespace qt::plot {
namespace {

// The report appended to the output file: one p-value per marker and the overall one.
void read_report(const std::string& file, Series& s) {
  try {
    const Report report = parse_report(read_whole_file(file), file, static_cast<int>(s.points.size()));
    for (std::size_t m = 0; m < s.points.size(); ++m) s.points[m].p = std::strtod(report.pvalues[m].c_str(), nullptr);
    s.overall = std::strtod(report.overall.c_str(), nullptr);
  } catch (const ReportError& e) {
    refuse(std::string(e.what()) + ": the run did not finish, or its analysis type was not 2");
  }
}

void read_marker_names(const std::string& file, Series& s) {
  const Table t = read_table(file, {"index", "id", "chrom", "pos", "alleles"});
  if (t.rows.size() != s.points.size()) {
    warn(file + " lists " + std::to_string(t.rows.size()) + " markers, the run has " +
         std::to_string(s.points.size()) + "; drawing without marker names");
    return;
  }
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    const int index = table_int(t, r, 0);
    if (index != static_cast<int>(r) + 1)
      refuse(file + ":" + std::to_string(r + 2) + ": expected marker index " + std::to_string(r + 1) +
             ", found " + t.rows[r][0]);
    s.points[r].id = t.rows[r][1];
    if (r == 0) s.chrom = t.rows[r][2];
    if (t.rows[r][2] != s.chrom) s.chrom.clear();  // more than one chromosome: name none
  }
}

}  // namespace

PlotData read_run_folder(const std::string& folder) {
  namespace fs = std::filesystem;
  const fs::path dir(folder);
  if (!fs::is_regular_file(dir / "parameters")) refuse(folder + " holds no \"parameters\" file");
  read_parameters((dir / "parameters").string());
  Series s;
  s.name = fs::weakly_canonical(fs::absolute(dir)).filename().string();  // "." and "run/" name the folder too
  for (int m = 1; m <= nmarker; ++m) s.points.push_back(Point{m, "", mdist[m] / 10.0, 1});  // mdist is bp / 1e5
  read_report((dir / output).string(), s);
  if (fs::exists(dir / "markers.tsv")) read_marker_names((dir / "markers.tsv").string(), s);
  PlotData data;
  data.permutations = permu;
  char overall[32];
  std::snprintf(overall, sizeof overall, "%f", s.overall);
  data.title = "Haplotype sharing test of " + s.name + ": overall p-value " + overall;
  data.series.push_back(std::move(s));
  return data;
}

void refuse(const std::string& message) {
  print_error("qtshare-plot", message);
  std::exit(1);
}

void warn(const std::string& message) { print_error("qtshare-plot", "warning: " + message); }

}  // namespace qt::plot
