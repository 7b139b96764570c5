// The picture: -log10 p-value against position, as a plain SVG document.
#pragma once

#include <string>

#include "plotdata.h"

namespace qt::plot {

std::string render_svg(const PlotData& data);

// The height at which a p-value of 0 is drawn: -log10(1 / (2 * permutations))
// when the number of permutations is known, else half a step below the
// smallest positive p-value of the data.
double zero_cap(const PlotData& data);

}  // namespace qt::plot
