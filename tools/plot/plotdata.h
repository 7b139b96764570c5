// What qtshare-plot draws: one or more series of per-marker p-values along
// the map, read from a finished run folder or from a collected results table.
#pragma once

#include <string>
#include <vector>

namespace qt::plot {

struct Point {
  int marker = 0;     // 1-based marker number of the run
  std::string id;     // marker name, empty when unknown
  double mb = 0;      // position in Mb
  double p = 1;       // per-marker p-value
};

struct Series {
  std::string name;   // the run folder, or the window of a results table
  std::string chrom;  // empty when unknown
  double overall = 1; // the series' overall p-value
  std::vector<Point> points;
};

struct PlotData {
  std::string title;
  std::vector<Series> series;
  int permutations = 0;  // 0 when unknown: p-values of 0 are then capped from the data
};

// Reads the run folder's "parameters", the p-values reported at the end of
// its output file and, when present, its "markers.tsv". Ends the program with
// a message when the folder holds no finished report.
PlotData read_run_folder(const std::string& folder);

// Reads a "results.tsv" table (window, marker, id, chrom, pos, pvalue,
// overall; one row per window and marker): one series per window.
PlotData read_results_table(const std::string& file);

[[noreturn]] void refuse(const std::string& message);
void warn(const std::string& message);

}  // namespace qt::plot
