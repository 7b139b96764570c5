/*
 * Builds the pieces of an SVG picture as strings: text, axes, marks, legends, dots and error bars,
 * which a caller joins after svg_open. Fonts are not measured: text_box estimates the room a text
 * takes, and cutting, wrapping, legend rows and label placement rest on that estimate. Placer
 * tests places against the areas already in use; threshold_line takes its label's place there and
 * then enters its line, so the order of calls decides which label gets a place. y_axis fills the
 * frame with white, so it goes before whatever lies inside.
 */
#include "svgkit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qt::plot {

const char* const font = "font-family=\"DejaVu Sans, Arial, sans-serif\"";
// paint-order puts the white stroke beneath the fill, so it clears a rim around the letters
// without thinning them.
const char* const halo = "stroke=\"white\" stroke-width=\"3\" stroke-linejoin=\"round\" paint-order=\"stroke\"";

std::string fmt(const char* format, double x) {
  char out[64];
  std::snprintf(out, sizeof out, format, x);
  return out;
}

std::string num(double x) { return fmt("%.2f", x); }

namespace {

// The length of the well-formed UTF-8 sequence at text[k] (0 when there is none).
std::size_t utf8_length(const std::string& text, std::size_t k) {
  const unsigned char c = static_cast<unsigned char>(text[k]);
  const std::size_t n = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c <= 0xdf ? 2 : 0;
  // A sequence cut off by the end of the text counts as none; the check also keeps the loop below
  // within the string.
  if (n == 0 || k + n > text.size()) return 0;
  for (std::size_t j = 1; j < n; ++j)
    if ((static_cast<unsigned char>(text[k + j]) & 0xc0) != 0x80) return 0;
  return n;
}

}  // namespace

// Names come from the tables as they are: control bytes and bytes that are no
// UTF-8 would make the document ill-formed XML, so they are drawn as \xHH.
std::string escape(const std::string& text) {
  std::string out;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x80) {
      if (const std::size_t n = utf8_length(text, k); n > 0) {
        out.append(text, k, n);
        // The loop's own ++k steps over the last byte of the sequence.
        k += n - 1;
        continue;
      }
    }
    // Tabs and line breaks fall under this too: a tab comes out as the four characters \x09.
    if (u < 0x20 || u >= 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", u);
      out += hex;
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Positive values below 0.001 take the power form: 0.00032 prints as "3.2e-04", which splits into
// "3.2" and -4 and gives 3.2×10⁻⁴. Other values, 0 included, keep up to three significant digits.
std::string p_text(double p) {
  if (p >= 0.001 || p <= 0) return fmt("%.3g", p);
  // Mantissa and exponent from the printed form, so that 9.96e-5 rounds to 1.0×10⁻⁴.
  const std::string printed = fmt("%.1e", p);
  const std::size_t e = printed.find('e');
  const int exponent = std::stoi(printed.substr(e + 1));
  static const char* const superscript[] = {"\u2070", "\u00b9", "\u00b2", "\u00b3", "\u2074",
                                            "\u2075", "\u2076", "\u2077", "\u2078", "\u2079"};
  std::string power = exponent < 0 ? "\u207b" : "";
  for (char c : std::to_string(std::abs(exponent))) power += superscript[c - '0'];
  return printed.substr(0, e) + "\u00d710" + power;
}

// Picks a round step for about `ticks` intervals at most and, with widen, moves both ends out to
// multiples of it. For 0 to 7.3 with 5 ticks, raw is 1.46, the power of ten 1 and the step 2, so
// the widened axis runs from 0 to 8.
Axis nice_axis(double lo, double hi, int ticks, bool widen) {
  if (hi - lo < 1e-9) {
    lo -= 0.05;
    hi += 0.05;
  }
  const double raw = (hi - lo) / ticks;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = magnitude;
  for (double f : {1.0, 2.0, 5.0, 10.0})
    if (f * magnitude >= raw - 1e-12) {
      step = f * magnitude;
      break;
    }
  // A step of 0.05 gives ceil(1.30) = 2 decimals. The 1e-9 keeps a power of ten such as 0.001 from
  // gaining one through rounding.
  const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  if (!widen) return {lo, hi, step, decimals};
  // 0.3 / 0.1 comes out just under 3 in floating point; without the 1e-9 the floor would move a
  // lower end of 0.3 to 0.2.
  return {std::floor(lo / step + 1e-9) * step, std::ceil(hi / step - 1e-9) * step, step, decimals};
}

// y is the baseline; anchor is 's' for start, 'm' for middle, otherwise end. A character counts as
// 0.64 of the font size, so 10 of them at size 12 take 76.8, and the box reaches from 11.4 above
// the baseline to 3.6 below.
Box text_box(const std::string& utf8, double x, double y, double size, char anchor) {
  double glyphs = 0;
  for (unsigned char c : utf8)
    if ((c & 0xc0) != 0x80) glyphs += 1;
  const double w = glyphs * 0.64 * size;
  const double x0 = anchor == 's' ? x : anchor == 'm' ? x - w / 2 : x - w;
  return {x0, y - 0.95 * size, x0 + w, y + 0.3 * size};
}

// At size 10 and width 40 there is room for six characters, so "chromosome" becomes "chrom" and
// the ellipsis. If not even the ellipsis fits, it is returned alone.
std::string fit_text(const std::string& text, double width, double size) {
  if (text_box(text, 0, 0, size, 's').x1 <= width) return text;
  std::string cut = text;
  while (!cut.empty() && text_box(cut + "\u2026", 0, 0, size, 's').x1 > width) {
    // One whole character: its continuation bytes, then its first byte.
    while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xc0) == 0x80) cut.pop_back();
    if (!cut.empty()) cut.pop_back();
  }
  return cut + "\u2026";
}

// Fills lines greedily, breaking at spaces. A word wider than the width is not split and gets a
// line of its own; empty text gives no lines.
std::vector<std::string> wrap_text(const std::string& text, double width, double size) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    const std::string longer = line.empty() ? word : line + " " + word;
    if (!line.empty() && text_box(longer, 0, 0, size, 's').x1 > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = longer;
    }
    at = end + 1;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// content is escaped here, but cls and extra go in as they are, so extra must already be valid
// attribute text.
std::string text(const std::string& cls, double x, double y, double size, char anchor, const std::string& content,
                 const std::string& extra) {
  const char* a = anchor == 's' ? "start" : anchor == 'm' ? "middle" : "end";
  return "<text" + (cls.empty() ? std::string() : " class=\"" + cls + "\"") + " x=\"" + num(x) + "\" y=\"" + num(y) +
         "\" text-anchor=\"" + a + "\" font-size=\"" + fmt("%g", size) + "\" " + font +
         (extra.empty() ? "" : " " + extra) + ">" + escape(content) + "</text>\n";
}

// Each axis narrows the part of the segment, from 0 to 1, that can lie in the box. From (0,0) to
// (10,10) against x 4 to 6 and y 8 to 12, x leaves 0.4 to 0.6 but y needs at least 0.8, so the
// result is false. Touching an edge counts as crossing.
bool crosses(const Segment& s, const Box& b) {
  // Liang-Barsky: clip the segment's parameter range to the box's slabs.
  double lo = 0, hi = 1;
  const double d[2] = {s.x1 - s.x0, s.y1 - s.y0}, from[2] = {s.x0, s.y0};
  const double min[2] = {b.x0, b.y0}, max[2] = {b.x1, b.y1};
  for (int k = 0; k < 2; ++k) {
    // Parallel to this pair of sides, the segment is outside them for its whole length or they set
    // no limit. This also avoids dividing by zero.
    if (d[k] == 0) {
      if (from[k] < min[k] || from[k] > max[k]) return false;
      continue;
    }
    double t0 = (min[k] - from[k]) / d[k], t1 = (max[k] - from[k]) / d[k];
    if (t0 > t1) std::swap(t0, t1);
    lo = std::max(lo, t0);
    hi = std::min(hi, t1);
    if (lo > hi) return false;
  }
  return true;
}

bool Placer::segment_free(const Segment& s) const {
  for (const Box& t : taken_)
    if (crosses(s, t)) return false;
  return true;
}

// Taken boxes, lines and segments block a place in either mode. Soft boxes do so just with
// avoid_soft, so a caller can ask strictly first and then settle for a place that covers them.
bool Placer::free(const Box& b, bool avoid_soft) const {
  if (!b.inside(region_)) return false;
  for (const Box& t : taken_)
    if (t.overlaps(b)) return false;
  for (const Box& t : lines_)
    if (t.overlaps(b)) return false;
  for (const Segment& s : segments_)
    if (crosses(s, b)) return false;
  if (avoid_soft)
    for (const Box& t : soft_)
      if (t.overlaps(b)) return false;
  return true;
}

std::string y_axis(const Frame& f, const std::string& label) {
  std::string svg = "<rect class=\"frame\" x=\"" + num(f.x0) + "\" y=\"" + num(f.y0) + "\" width=\"" + num(f.w) +
                    "\" height=\"" + num(f.h) + "\" fill=\"white\" stroke=\"#444\"/>\n";
  for (int k = 0; f.y.lo + k * f.y.step <= f.y.hi + f.y.step * 1e-6; ++k) {
    const double v = f.y.lo + k * f.y.step;
    const std::string y = num(f.py(v)), value = fmt(("%." + std::to_string(f.y.decimals) + "f").c_str(), v);
    // The tick at k = 0 lies on the frame's lower edge and needs no grid line.
    if (k > 0)
      svg += "<line x1=\"" + num(f.x0) + "\" x2=\"" + num(f.x0 + f.w) + "\" y1=\"" + y + "\" y2=\"" + y +
             "\" stroke=\"#ececec\"/>\n";
    svg += "<line x1=\"" + num(f.x0 - 5) + "\" x2=\"" + num(f.x0) + "\" y1=\"" + y + "\" y2=\"" + y +
           "\" stroke=\"#444\"/>\n";
    svg += text("ytick", f.x0 - 8, f.py(v) + 4, 12, 'e', value, "data-value=\"" + value + "\"");
  }
  const double x = f.x0 - 44, cy = f.y0 + f.h / 2;
  svg += text("ylabel", x, cy, 14, 'm', label, "transform=\"rotate(-90 " + num(x) + " " + num(cy) + ")\"");
  return svg;
}

std::string x_axis(const Frame& f, const std::string& label) {
  std::string svg;
  // Index of the first multiple of step within the range: from 12 with step 5 it is 3, so the
  // first tick is 15.
  const double first = std::ceil(f.x.lo / f.x.step - 1e-9);
  for (int k = 0; (first + k) * f.x.step <= f.x.hi + 1e-9 * f.x.step; ++k) {
    const double v = (first + k) * f.x.step;
    const std::string x = num(f.px(v)), value = fmt(("%." + std::to_string(f.x.decimals) + "f").c_str(), v);
    svg += "<line x1=\"" + x + "\" x2=\"" + x + "\" y1=\"" + num(f.y0 + f.h) + "\" y2=\"" + num(f.y0 + f.h + 5) +
           "\" stroke=\"#444\"/>\n";
    svg += text("xtick", f.px(v), f.y0 + f.h + 19, 12, 'm', value, "data-value=\"" + value + "\"");
  }
  svg += text("xlabel", f.x0 + f.w / 2, f.y0 + f.h + 40, 14, 'm', label);
  return svg;
}

// A v outside the axis gives empty text and leaves `labels` unchanged. When no place is free, the
// line is drawn without its label.
std::string threshold_line(const Frame& f, const std::string& cls, double v, const char* colour, const char* dash,
                           const std::string& label, Placer& labels) {
  if (v < f.y.lo || v > f.y.hi) return "";
  const std::string y = num(f.py(v));
  std::string svg = "<line class=\"" + cls + "\" data-value=\"" + fmt("%.6g", v) + "\" x1=\"" + num(f.x0) +
                    "\" x2=\"" + num(f.x0 + f.w) + "\" y1=\"" + y + "\" y2=\"" + y + "\" stroke=\"" + colour +
                    "\" stroke-width=\"1.2\" stroke-dasharray=\"" + dash + "\"/>\n";
  // Above the line at the right end, or below it, or at the left end, where
  // the place is free of points; else where it is free of other labels.
  // Descenders end 0.3 em below the baseline: 5 px above keeps them off it.
  const Box band = {f.x0, f.py(v) - 1.5, f.x0 + f.w, f.py(v) + 1.5};
  // Then along the line from right to left, above and below it.
  const double w = text_box(label, 0, 0, 11, 's').x1;
  std::vector<std::pair<double, char>> places = {{f.x0 + f.w - 5, 'e'}, {f.x0 + 5, 's'}};
  for (double x = f.x0 + f.w - 5 - w - 10; x > f.x0 + 5; x -= 20) places.push_back({x, 'e'});
  bool placed = false;
  for (int pass = 0; pass < 2 && !placed; ++pass)
    for (std::size_t k = 0; k < places.size() && !placed; ++k)
      for (const double baseline : {f.py(v) - 5, f.py(v) + 13}) {
        const auto [x, anchor] = places[k];
        if (!labels.try_take(text_box(label, x, baseline, 11, anchor), pass == 0)) continue;
        svg += text(cls + "-label", x, baseline, 11, anchor, label, std::string("fill=\"") + colour + "\" " + halo);
        placed = true;
        break;
      }
  // At size 11 a label 5 above the line ends 1.7 above it, and one 13 below begins 2.55 under it,
  // so both clear the band's 1.5. The band is entered whether or not the label found a place.
  labels.take_line(band);
  return svg;
}

namespace {
// inner goes in as markup and is not escaped, so callers must pass finished elements.
std::string element(const char* tag, const std::string& attributes, const std::string& extra, const std::string& inner) {
  const std::string open = std::string("<") + tag + (extra.empty() ? "" : " " + extra) + " " + attributes;
  return inner.empty() ? open + "/>" : open + ">" + inner + "</" + tag + ">";
}
}  // namespace

std::string mark(Mark m, double x, double y, const std::string& colour, double size, const std::string& extra,
                 const std::string& inner) {
  const std::string c = "\"" + colour + "\"";
  switch (m) {
    case Mark::dot:
      return element("circle", "cx=\"" + num(x) + "\" cy=\"" + num(y) + "\" r=\"" + num(size) + "\" fill=" + c, extra,
                     inner);
    case Mark::faint:
      return element("circle",
                     "cx=\"" + num(x) + "\" cy=\"" + num(y) + "\" r=\"" + num(size) + "\" fill=" + c +
                         " fill-opacity=\"0.6\"",
                     extra, inner);
    case Mark::triangle:
      // The outline thins with the size so that a small triangle stays hollow: 0.9 at size 2, and
      // 1.6 at most.
      return element("polygon",
                     "points=\"" + num(x) + "," + num(y - 1.45 * size) + " " + num(x - 1.6 * size) + "," +
                         num(y + 1.45 * size) + " " + num(x + 1.6 * size) + "," + num(y + 1.45 * size) +
                         "\" fill=\"white\" stroke=" + c + " stroke-width=\"" + num(std::min(1.6, 0.45 * size)) + "\"",
                     extra, inner);
    case Mark::ring:
      return element("circle",
                     "cx=\"" + num(x) + "\" cy=\"" + num(y) + "\" r=\"7.5\" fill=\"none\" stroke=" + c +
                         " stroke-width=\"1.6\"",
                     extra, inner);
    case Mark::dashed:
    case Mark::solid:
      return element("line",
                     "x1=\"" + num(x - 11) + "\" x2=\"" + num(x + 11) + "\" y1=\"" + num(y) + "\" y2=\"" + num(y) +
                         "\" stroke=" + c + " stroke-width=\"1.4\"" +
                         (m == Mark::dashed ? " stroke-dasharray=\"5 3\"" : ""),
                     extra, inner);
    case Mark::shade:
      return element("rect",
                     "x=\"" + num(x - 9) + "\" y=\"" + num(y - 6) + "\" width=\"18\" height=\"12\" fill=" + c +
                         " fill-opacity=\"0.08\" stroke=\"#bbb\" stroke-width=\"0.6\"",
                     extra, inner);
    case Mark::bar:
      return element("path",
                     "d=\"M" + num(x) + " " + num(y - 6) + "V" + num(y + 6) + "M" + num(x - 3) + " " + num(y - 6) +
                         "h6M" + num(x - 3) + " " + num(y + 6) + "h6\" stroke=" + c +
                         " stroke-width=\"1.1\" fill=\"none\"",
                     extra, inner);
  }
  return "";
}

double Legend::item_width(const Item& item) const { return 30 + text_box(item.label, 0, 0, 12, 's').x1 + 16; }

// Wraps by the same rule as draw, so a caller can learn the height beforehand; the two must change
// together. With width 300 and three items of 122.8, the third would end at 368.4 and opens a
// second row.
int Legend::rows(double width) const {
  int rows = items_.empty() ? 0 : 1;
  double x = 0;
  for (const Item& item : items_) {
    const double w = item_width(item);
    // x > 0 keeps an item wider than the whole row from leaving an empty row before it.
    if (x > 0 && x + w > width) ++rows, x = 0;
    x += w;
  }
  return rows;
}

std::string Legend::draw(double x0, double y, double width) const {
  std::string svg = "<g class=\"legend\">\n";
  double x = 0;
  for (const Item& item : items_) {
    const double w = item_width(item);
    if (x > 0 && x + w > width) y += row_height, x = 0;
    svg += mark(item.mark, x0 + x + 12, y - 4, item.colour, item.size) + "\n";
    svg += text("legend-entry", x0 + x + 30, y, 12, 's', item.label);
    x += w;
  }
  return svg + "</g>\n";
}

// The extra column and row take points exactly on the far edges: a width of 100 with cell 4 gives
// 26 columns, and x1 falls in index 25. taken_ is sized from columns_ and rows_, so the class must
// declare those before it.
Cells::Cells(Box area, double cell)
    : area_(area),
      cell_(cell),
      columns_(static_cast<long>(std::ceil((area.x1 - area.x0) / cell)) + 1),
      rows_(static_cast<long>(std::ceil((area.y1 - area.y0) / cell)) + 1),
      taken_(static_cast<std::size_t>(columns_ * rows_), 0) {}

// True for the first point in a cell and false for later ones, which lets a caller thin out dense
// points. Points outside the area count towards the border cells.
bool Cells::claim(double x, double y) {
  const long c = std::clamp(static_cast<long>((x - area_.x0) / cell_), 0L, columns_ - 1);
  const long r = std::clamp(static_cast<long>((y - area_.y0) / cell_), 0L, rows_ - 1);
  char& t = taken_[static_cast<std::size_t>(r * columns_ + c)];
  if (t) return false;
  t = 1;
  return true;
}

// Adds a subpath of zero length, which shows as a dot only through the round caps set in path. The
// dots thus share one element.
void Dots::add(double x, double y) {
  char step[48];
  std::snprintf(step, sizeof step, "M%.1f %.1fh0", x, y);
  d_ += step;
  ++count_;
}

std::string Dots::path(const std::string& cls, const std::string& colour, double radius) const {
  if (count_ == 0) return "";
  return "<path class=\"" + cls + "\" data-count=\"" + std::to_string(count_) + "\" d=\"" + d_ + "\" stroke=\"" +
         colour + "\" stroke-width=\"" + num(2 * radius) + "\" stroke-linecap=\"round\" fill=\"none\"/>\n";
}

std::string thousands(std::size_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where the number of digits left is a multiple of three, so 1234567 becomes
    // 1,234,567; i > 0 keeps one from the front of 123456.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string plural(std::size_t n, const std::string& one, const std::string& many) {
  return thousands(n) + " " + (n == 1 ? one : many);
}

// Leaves the svg element open: the caller appends the contents and the closing tag.
std::string svg_open(double width, double height, const std::string& title) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(width) +
         "\" height=\"" + num(height) + "\" viewBox=\"0 0 " + num(width) + " " + num(height) + "\">\n<title>" +
         escape(title) + "</title>\n<rect class=\"background\" x=\"0\" y=\"0\" width=\"" + num(width) +
         "\" height=\"" + num(height) + "\" fill=\"white\"/>\n";
}

// On the -log10 scale p + se is the lower end: p = 0.01 with se = 0.003 runs from 1.89 to 2.15.
// When given, box receives the area covered, cross strokes included.
std::string se_bar(const Frame& f, double x, double p, double se, const std::string& attributes, Box* box) {
  // Both ends within the frame: the lower one too when p + se passes the
  // axis's foot (an axis that does not start at p = 1).
  const double low = std::max(f.y.lo, -std::log10(std::min(1.0, p + se)));
  // p - se <= 0 is tested first because it has no logarithm. An open bar runs to the top of the
  // frame and gets no cross stroke there.
  const bool open = p - se <= 0 || -std::log10(p - se) >= f.y.hi;
  const double high = open ? f.y.hi : -std::log10(p - se);
  if (box != nullptr) *box = {x - 4, f.py(high) - 1, x + 4, f.py(low) + 1};
  std::string d = "M";
  d += num(x) + " " + num(f.py(low)) + "V" + num(f.py(high)) + "M" + num(x - 3) + " " + num(f.py(low)) + "h6";
  if (!open) d.append("M").append(num(x - 3)).append(" ").append(num(f.py(high))).append("h6");
  std::string svg = "<path class=\"se-bar\" ";
  svg += attributes + " d=\"" + d + "\" stroke=\"#555\" stroke-width=\"1\" fill=\"none\"/>\n";
  return svg;
}

}  // namespace qt::plot
