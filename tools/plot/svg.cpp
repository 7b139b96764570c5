/*
 * Turns p-values by position into one SVG document, appended piece by piece to a string.
 * render_svg groups the series into panels by chromosome and scans the points first, so that the
 * panels share one y axis and one height for p = 0. A panel gets a Frame, which maps data to
 * pixels; its axes go in before its series, because later SVG elements cover earlier ones and the
 * axes begin with a white rectangle. The data needs at least one series, and a series at least one
 * point.
 */
#include "svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace qt::plot {
namespace {

const char* const palette[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd",
                               "#8c564b", "#e377c2", "#17becf", "#bcbd22", "#7f7f7f"};
const char* const font = "font-family=\"DejaVu Sans, Arial, sans-serif\"";

// In SVG user units. The margins hold text at fixed offsets: the title at y = 28 and the subtitle
// at 50 lie within top, and the axis title sits 42 below a panel, so panel_gap and bottom must
// stay larger than that.
constexpr double width = 960, left = 76, top = 78, panel_height = 300, panel_gap = 76, bottom = 60;

std::string fmt(const char* format, double x) {
  char text[64];
  std::snprintf(text, sizeof text, format, x);
  return text;
}
std::string num(double x) { return fmt("%.2f", x); }

// Works byte by byte, so UTF-8 passes through unchanged. The double quote is replaced too, because
// names also go into attribute values such as data-series.
std::string escape(const std::string& text) {
  std::string out;
  for (char c : text) {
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

struct Axis {
  double lo, hi, step;  // the drawn range, and ticks at the multiples of step within it
  int decimals;
};

// Ticks at 1, 2 or 5 times a power of ten, at most about `ticks` of them;
// with `widen` the range grows to the ticks around it.
Axis nice_axis(double lo, double hi, int ticks, bool widen) {
  // A range of no width would make raw zero and its logarithm infinite, so it is opened by 0.05 on
  // either side.
  if (hi - lo < 1e-9) {
    lo -= 0.05;
    hi += 0.05;
  }
  // raw is the step that would give exactly `ticks` intervals; the first of 1, 2, 5 and 10 times
  // its power of ten that reaches it is taken. For 0 to 1.58 with 6 ticks, raw is 0.263, the power
  // 0.1 and the step 0.5, and widening ends the axis at 2.
  const double raw = (hi - lo) / ticks;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = magnitude;
  for (double f : {1.0, 2.0, 5.0, 10.0})
    if (f * magnitude >= raw - 1e-12) {
      step = f * magnitude;
      break;
    }
  // A step of 0.05 has log10 -1.3 and floor -2, hence 2 decimals. The 1e-9 keeps a power of ten
  // from gaining a decimal when its logarithm comes out slightly low.
  const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
  if (!widen) return {lo, hi, step, decimals};
  return {std::floor(lo / step + 1e-9) * step, std::ceil(hi / step - 1e-9) * step, step, decimals};
}

// p = 0 has no finite logarithm and takes the cap. Drawing must use the same cap as the y range in
// render_svg, or such markers could leave the panel.
double height_of(double p, double cap) { return p > 0 ? std::min(-std::log10(p), 1e9) : cap; }

struct Frame {
  double x0, y0, w, h;  // the plotting area
  Axis x, y;
  // Linear in position; x.hi must exceed x.lo, which the padding in render_svg sees to. py below
  // is flipped, since SVG y grows downwards and y.lo belongs on the lower edge.
  double px(double mb) const { return x0 + (mb - x.lo) / (x.hi - x.lo) * w; }
  double py(double v) const { return y0 + h - (v - y.lo) / (y.hi - y.lo) * h; }
};

// The marker with the smallest p-value (the first one when several tie).
const Point& best_point(const Series& s) {
  // Needs a non-empty series. The result refers into s.points, which lets draw_series tell the
  // best marker from the others by address.
  const Point* best = &s.points.front();
  for (const Point& p : s.points)
    if (p.p < best->p) best = &p;
  return *best;
}

std::string marker_name(const Point& p) {
  return "marker " + std::to_string(p.marker) + (p.id.empty() ? "" : " (" + p.id + ")");
}

void draw_axes(std::string& svg, const Frame& f, const std::string& chrom) {
  svg += "<rect x=\"" + num(f.x0) + "\" y=\"" + num(f.y0) + "\" width=\"" + num(f.w) + "\" height=\"" + num(f.h) +
         "\" fill=\"white\" stroke=\"#444\"/>\n";
  // Ticks come from the integer k, not from a running sum, so rounding errors do not add up. The
  // half step of slack keeps the top tick when its product lands just above y.hi.
  for (int k = 0; f.y.lo + k * f.y.step <= f.y.hi + f.y.step / 2; ++k) {
    const double v = f.y.lo + k * f.y.step;
    const std::string y = num(f.py(v)), label = fmt(("%." + std::to_string(f.y.decimals) + "f").c_str(), v);
    svg += "<line x1=\"" + num(f.x0) + "\" x2=\"" + num(f.x0 + f.w) + "\" y1=\"" + y + "\" y2=\"" + y +
           "\" stroke=\"#e4e4e4\"/>\n";
    svg += "<line x1=\"" + num(f.x0 - 5) + "\" x2=\"" + num(f.x0) + "\" y1=\"" + y + "\" y2=\"" + y +
           "\" stroke=\"#444\"/>\n";
    svg += "<text class=\"ytick\" data-value=\"" + label + "\" x=\"" + num(f.x0 - 8) + "\" y=\"" + y +
           "\" dy=\"0.35em\" text-anchor=\"end\" font-size=\"12\" " + font + ">" + label + "</text>\n";
  }
  // The x axis is not widened, so its lower end may be no tick: with lo = 10.13 and step 0.1 the
  // first tick is multiple 102, at 10.2.
  const double first_tick = std::ceil(f.x.lo / f.x.step - 1e-9);
  for (int k = 0; (first_tick + k) * f.x.step <= f.x.hi + 1e-9 * f.x.step; ++k) {
    const double v = (first_tick + k) * f.x.step;
    const std::string x = num(f.px(v)), label = fmt(("%." + std::to_string(f.x.decimals) + "f").c_str(), v);
    svg += "<line x1=\"" + x + "\" x2=\"" + x + "\" y1=\"" + num(f.y0 + f.h) + "\" y2=\"" + num(f.y0 + f.h + 5) +
           "\" stroke=\"#444\"/>\n";
    svg += "<text class=\"xtick\" data-value=\"" + label + "\" x=\"" + x + "\" y=\"" + num(f.y0 + f.h + 19) +
           "\" text-anchor=\"middle\" font-size=\"12\" " + font + ">" + label + "</text>\n";
  }
  std::string where = "Position";
  if (!chrom.empty())
    where += chrom.rfind("chr", 0) == 0 ? " on " + chrom : " on chromosome " + chrom;
  svg += "<text class=\"xlabel\" x=\"" + num(f.x0 + f.w / 2) + "\" y=\"" + num(f.y0 + f.h + 42) +
         "\" text-anchor=\"middle\" font-size=\"14\" " + font + ">" + escape(where) + " (Mb)</text>\n";
  const std::string cy = num(f.y0 + f.h / 2);
  svg += "<text class=\"ylabel\" x=\"" + num(f.x0 - 48) + "\" y=\"" + cy + "\" transform=\"rotate(-90 " +
         num(f.x0 - 48) + " " + cy + ")\" text-anchor=\"middle\" font-size=\"14\" " + font +
         ">\xe2\x88\x92log10 p-value</text>\n";
  // 0.05 lies at height 1.30. render_svg starts its y range at 1.50, so the line shows even when
  // no marker comes near it.
  if (-std::log10(0.05) <= f.y.hi) {
    const std::string y = num(f.py(-std::log10(0.05)));
    svg += "<line class=\"threshold\" x1=\"" + num(f.x0) + "\" x2=\"" + num(f.x0 + f.w) + "\" y1=\"" + y +
           "\" y2=\"" + y + "\" stroke=\"#888\" stroke-dasharray=\"2 3\"/>\n";
    svg += "<text x=\"" + num(f.x0 + f.w - 4) + "\" y=\"" + y +
           "\" dy=\"-0.4em\" text-anchor=\"end\" font-size=\"11\" fill=\"#666\" " + font + ">p = 0.05</text>\n";
  }
}

// index is the row of the series within its panel: it moves the best marker's label down by 14 a
// series, so that the labels do not share a line.
void draw_series(std::string& svg, const Frame& f, const Series& s, const char* colour, int index, double cap) {
  svg += "<g class=\"series\" data-series=\"" + escape(s.name) + "\">\n";
  std::string line;
  for (const Point& p : s.points) line += num(f.px(p.mb)) + "," + num(f.py(height_of(p.p, cap))) + " ";
  svg += "<polyline points=\"" + line + "\" fill=\"none\" stroke=\"" + colour +
         "\" stroke-opacity=\"0.55\" stroke-width=\"1.2\"/>\n";

  // The overall p-value belongs to the largest statistic, the marker with the
  // smallest p-value: a dashed line marks it.
  const Point& best = best_point(s);
  const std::string bx = num(f.px(best.mb));
  svg += "<line class=\"best\" data-marker=\"" + std::to_string(best.marker) + "\" x1=\"" + bx + "\" x2=\"" + bx +
         "\" y1=\"" + num(f.y0) + "\" y2=\"" + num(f.y0 + f.h) + "\" stroke=\"" + colour +
         "\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\"/>\n";
  // Past 70% of the width the label goes to the left of its line, to keep it from running over the
  // right edge.
  const bool right_half = f.px(best.mb) > f.x0 + f.w * 0.7;
  svg += "<text class=\"best-label\" x=\"" + num(f.px(best.mb) + (right_half ? -5 : 5)) + "\" y=\"" +
         num(f.y0 + 14 + 14 * index) + "\" text-anchor=\"" + (right_half ? "end" : "start") +
         "\" font-size=\"12\" fill=\"" + colour + "\" " + font + ">" + escape(marker_name(best)) + "</text>\n";

  // Names next to the markers below 0.05, the smallest p-values first, as
  // long as a name does not run into one placed before it.
  std::vector<const Point*> named;
  for (const Point& p : s.points)
    if (!p.id.empty() && p.p <= 0.05 && &p != &best) named.push_back(&p);
  std::stable_sort(named.begin(), named.end(), [](const Point* a, const Point* b) { return a->p < b->p; });
  struct Box {
    double x0, y0, x1, y1;
  };
  std::vector<Box> placed;
  // The best marker's label is entered first so that the names avoid it. Its position repeats the
  // arithmetic of the text element above, so the two must change together. Widths are estimates, 7
  // units a byte here and 6.2 for the smaller names.
  const double best_x = f.px(best.mb) + (right_half ? -5 : 5), best_y = f.y0 + 14 + 14 * index;
  const double best_w = 7.0 * marker_name(best).size();
  placed.push_back(right_half ? Box{best_x - best_w, best_y - 12, best_x, best_y + 3}
                              : Box{best_x, best_y - 12, best_x + best_w, best_y + 3});
  for (const Point* p : named) {
    // One box belongs to the best marker, so this stops after 12 names.
    if (placed.size() > 12) break;
    const double x = f.px(p->mb) + 5, y = f.py(height_of(p->p, cap)) - 5;
    const Box box{x, y - 9, x + 6.2 * p->id.size(), y + 2};
    bool clear = box.x1 <= f.x0 + f.w;
    // Two boxes are apart when one ends before the other begins, in x or in y; touching edges
    // count as overlap.
    for (const Box& b : placed) clear = clear && (box.x1 < b.x0 || box.x0 > b.x1 || box.y1 < b.y0 || box.y0 > b.y1);
    if (!clear) continue;
    placed.push_back(box);
    svg += "<text class=\"id-label\" x=\"" + num(x) + "\" y=\"" + num(y) + "\" font-size=\"10\" fill=\"#333\" " +
           font + ">" + escape(p->id) + "</text>\n";
  }

  // Markers come after the lines and names so that they lie on top and the pointer can reach them;
  // browsers show the title element as a tooltip.
  for (const Point& p : s.points) {
    const double x = f.px(p.mb), y = f.py(height_of(p.p, cap));
    const std::string tip = "<title>" + escape(marker_name(p)) + ": " + fmt("%.6f", p.mb) + " Mb, p = " +
                            fmt("%f", p.p) +
                            (p.p > 0 ? "" : " (no permutation reached the observed statistic; drawn at the cap)") +
                            "</title>";
    const std::string data = "data-marker=\"" + std::to_string(p.marker) + "\" data-p=\"" + fmt("%f", p.p) + "\"";
    if (p.p > 0) {
      svg += "<circle class=\"point\" " + data + " cx=\"" + num(x) + "\" cy=\"" + num(y) + "\" r=\"3.5\" fill=\"" +
             colour + "\">" + tip + "</circle>\n";
    } else {
      svg += "<polygon class=\"point capped\" " + data + " points=\"" + num(x) + "," + num(y - 6) + " " +
             num(x - 5.5) + "," + num(y + 4) + " " + num(x + 5.5) + "," + num(y + 4) + "\" fill=\"white\" stroke=\"" +
             colour + "\" stroke-width=\"1.8\">" + tip + "</polygon>\n";
    }
  }
  svg += "</g>\n";
}

}  // namespace

double zero_cap(const PlotData& data) {
  // 1000 permutations give log10(2000) = 3.30, above the height 3 of p = 1/1000.
  if (data.permutations > 0) return std::log10(2.0 * data.permutations);
  // With a smallest positive p of 0.01 the cap is -log10(0.005) = 2.30. When no p is positive,
  // smallest stays 1 and the cap is 0.30.
  double smallest = 1;
  for (const Series& s : data.series)
    for (const Point& p : s.points)
      if (p.p > 0) smallest = std::min(smallest, p.p);
  return -std::log10(smallest / 2);
}

std::string render_svg(const PlotData& data) {
  // One panel per chromosome (series without one share a panel), in order
  // of first appearance; a colour per series.
  std::vector<std::string> chroms;
  for (const Series& s : data.series)
    if (std::find(chroms.begin(), chroms.end(), s.chrom) == chroms.end()) chroms.push_back(s.chrom);
  const bool legend = data.series.size() > 1;
  const double plot_width = width - left - (legend ? 250 : 36);
  // There is one gap fewer than panels: two panels give 78 + 600 + 76 + 60 = 814. The subtraction
  // is unsigned, so chroms must not be empty.
  const double height = top + chroms.size() * panel_height + (chroms.size() - 1) * panel_gap + bottom;

  const double cap = zero_cap(data);
  bool any_capped = false;
  double ymax = -std::log10(0.05) + 0.2;
  for (const Series& s : data.series)
    for (const Point& p : s.points) {
      ymax = std::max(ymax, height_of(p.p, cap));
      any_capped = any_capped || p.p <= 0;
    }
  const Axis y = nice_axis(0, ymax * 1.05, 6, true);

  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    num(width) + "\" height=\"" + num(height) + "\" viewBox=\"0 0 " + num(width) + " " + num(height) +
                    "\">\n<title>" + escape(data.title) + "</title>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#fafafa\"/>\n";
  svg += "<text class=\"title\" x=\"" + num(left) + "\" y=\"28\" font-size=\"17\" font-weight=\"bold\" " + font + ">" +
         escape(data.title) + "</text>\n";
  std::string subtitle;
  if (data.series.size() == 1) {
    const Series& s = data.series.front();
    const Point& best = best_point(s);
    subtitle = std::to_string(s.points.size()) + " markers; smallest p-value " + fmt("%f", best.p) + " at " +
               marker_name(best) + ", " + fmt("%.6f", best.mb) + " Mb";
  }
  if (any_capped)
    subtitle += std::string(subtitle.empty() ? "" : ". ") + "\xe2\x96\xb3 p = 0, drawn at " +
                (data.permutations > 0 ? "\xe2\x88\x92log10(1/(2\xc2\xb7" + std::to_string(data.permutations) + "))"
                                       : std::string("half the smallest p-value")) +
                " = " + fmt("%.2f", cap);
  if (!subtitle.empty())
    svg += "<text class=\"subtitle\" x=\"" + num(left) + "\" y=\"50\" font-size=\"12\" fill=\"#444\" " + font + ">" +
           escape(subtitle) + "</text>\n";

  for (std::size_t c = 0; c < chroms.size(); ++c) {
    double lo = 1e300, hi = -1e300;
    for (const Series& s : data.series)
      if (s.chrom == chroms[c])
        for (const Point& p : s.points) lo = std::min(lo, p.mb), hi = std::max(hi, p.mb);
    // At least 0.005 Mb on either side, so a panel with a single marker still has a range, 0.01 Mb
    // wide, to divide by.
    const double pad = std::max((hi - lo) * 0.04, 0.005);
    Frame f{left, top + c * (panel_height + panel_gap), plot_width, panel_height, nice_axis(lo - pad, hi + pad, 8, false), y};
    svg += "<g class=\"panel\" data-chrom=\"" + escape(chroms[c]) + "\">\n";
    draw_axes(svg, f, chroms[c]);
    int in_panel = 0;
    // The colour goes by the index over all the data, as in the legend, while in_panel counts the
    // label rows of this panel.
    for (std::size_t i = 0; i < data.series.size(); ++i)
      if (data.series[i].chrom == chroms[c])
        draw_series(svg, f, data.series[i], palette[i % std::size(palette)], in_panel++, cap);
    svg += "</g>\n";
  }

  if (legend) {
    const double x = left + plot_width + 24;
    svg += "<g class=\"legend\">\n<text x=\"" + num(x) + "\" y=\"" + num(top + 4) + "\" font-size=\"13\" font-weight=\"bold\" " +
           font + ">Window: overall p</text>\n";
    for (std::size_t i = 0; i < data.series.size(); ++i) {
      const double ly = top + 24 + 20 * i;
      const char* colour = palette[i % std::size(palette)];
      svg += "<line x1=\"" + num(x) + "\" x2=\"" + num(x + 22) + "\" y1=\"" + num(ly) + "\" y2=\"" + num(ly) +
             "\" stroke=\"" + colour + "\" stroke-width=\"3\"/>\n";
      svg += "<text class=\"legend-entry\" x=\"" + num(x + 28) + "\" y=\"" + num(ly) + "\" dy=\"0.35em\" font-size=\"12\" " +
             font + ">" + escape(data.series[i].name) + ": " + fmt("%f", data.series[i].overall) + "</text>\n";
    }
    svg += "</g>\n";
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace qt::plot
