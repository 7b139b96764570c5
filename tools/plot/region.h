// The regional plot: one window's per-marker -log10 p along its map.
#pragma once

#include <string>

#include "plotdata.h"

namespace qt::plot {

// The per-marker p-value that is significant at 0.05 region-wide. The
// overall p-value P is that of the window's largest statistic, so with the
// smallest per-marker p-value p it gives the window's effective number of
// independent tests, M = ln(1 - P) / ln(1 - p) (Sidak), within 1 and the
// number of markers; the line is at 1 - 0.95^(1/M). When p or P is only
// known to be below 1/permutations, or P is 1, M is the number of markers.
struct RegionLine {
  double p;          // the per-marker threshold
  double effective;  // M
  bool bonferroni;   // M fell back to the number of markers
};
RegionLine region_line(const Region& r);

std::string render_region(const Region& r);

}  // namespace qt::plot
