// Writing a picture in the format its name asks for: SVG as drawn, PNG and
// PDF rendered from it by rsvg-convert (Debian librsvg2-bin).
#pragma once

#include <string>

namespace qt::plot {

enum class PictureFormat { svg, png, pdf };

// The format of FILE from its ending (.png, .pdf; anything else is SVG);
// refuses an ending of a picture format it cannot write (.jpg, .gif, ...).
PictureFormat picture_format(const std::string& file);

// Writes svg to file in its format, replacing only an earlier picture of
// that format; refuses (exit 1) when that cannot be done, naming why.
void write_picture(const std::string& file, const std::string& svg);

}  // namespace qt::plot
