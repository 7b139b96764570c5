// A collected results table: one row per window and marker, the window's
// overall p-value repeated on each of its rows.
#include <cstdio>

#include "plotdata.h"
#include "tables.h"

namespace qt::plot {

// Rows of one window need not stand together: the inner loop looks through all the series by name
// for each row, and series keep the order of first appearance.
PlotData read_results_table(const std::string& file) {
  const Table t = read_table(file, {"window", "marker", "id", "chrom", "pos", "pvalue", "overall"});
  if (t.rows.empty()) refuse(file + " has no rows");
  PlotData data;
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    const std::string& window = t.rows[r][0];
    Series* s = nullptr;
    for (Series& old : data.series)
      if (old.name == window) s = &old;
    if (!s) {
      // The overall p-value is taken from the window's first row alone.
      data.series.push_back(Series{window, t.rows[r][3], table_real(t, r, 6), {}});
      s = &data.series.back();
    }
    // Once emptied by a second chromosome name, chrom stays empty.
    if (t.rows[r][3] != s->chrom) s->chrom.clear();
    s->points.push_back(Point{table_int(t, r, 1), t.rows[r][2], table_real(t, r, 4) / 1e6, table_real(t, r, 5)});
  }
  // The refusal above guarantees a first series; the strict comparison keeps the earliest window
  // when overall p-values tie.
  const Series* best = &data.series.front();
  for (const Series& s : data.series)
    if (s.overall < best->overall) best = &s;
  char overall[32];
  std::snprintf(overall, sizeof overall, "%f", best->overall);
  data.title = "Haplotype sharing test, " + std::to_string(data.series.size()) +
               (data.series.size() == 1 ? " window" : " windows") + ": smallest overall p-value " + overall +
               " (window " + best->name + ")";
  return data;
}

}  // namespace qt::plot
