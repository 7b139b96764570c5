/*
 * Draws one window as an SVG string: -log10 p against position, with thresholds, error bars,
 * marker labels and a legend. render_region first finds the smallest p and its ties, then the
 * region-wide threshold, then a frame scaled to hold both, and the helpers return fragments that
 * are joined in paint order. One Placer is passed through the bars, the threshold labels and the
 * marker labels; each claims space that later labels have to respect, so the order of those calls
 * decides what gets labelled. The region needs at least one point, and p-values above 0, since
 * their logarithm is taken.
 */
#include "region.h"

#include <algorithm>
#include <cmath>

#include "svgkit.h"

namespace qt::plot {
namespace {

const char* const point_colour = "#1f5f99";
const char* const best_colour = "#c0392b";
const char* const line_colour = "#c0392b";

// Pixels. The plot itself is 960 - 80 - 28 = 852 wide, and top leaves room for the title at 30 and
// the subtitle at 54.
constexpr double width = 960, left = 80, right = 28, top = 84, plot_height = 320;

std::string marker_name(const Point& p) {
  return p.id.empty() ? "marker " + std::to_string(p.marker) : p.id;
}

// "p = 0.031", or "p < 0.001" for a p-value below 1/permutations.
// p-values in order: one below 1/permutations (drawn at 1/permutations) is
// smaller than a p of exactly 1/permutations.
bool smaller(const Point& a, const Point& b) { return a.p < b.p || (a.p == b.p && a.below && !b.below); }
bool tie(const Point& a, const Point& b) { return a.p == b.p && a.below == b.below; }

std::string p_is(double p, bool below) { return (below ? "p < " : "p = ") + p_text(p); }

// The smallest p, the markers tied at it, and what the legend must show.
struct Smallest {
  // Points into the region's own vector, as tied does, so the region must outlive this and its
  // points must stay in place.
  const Point* smallest;
  std::vector<const Point*> tied;
  bool any_below = false, any_bar = false;
};

Smallest smallest_p(const Region& r) {
  Smallest s{&r.points.front(), {}};
  for (const Point& p : r.points)
    if (smaller(p, *s.smallest)) s.smallest = &p;
  // A second pass, because ties can only be told once the final smallest is known; they are
  // collected in the order of the points.
  for (const Point& p : r.points) {
    if (tie(p, *s.smallest)) s.tied.push_back(&p);
    s.any_below = s.any_below || p.below;
    // The same condition by which region_bars draws, so the legend explains error bars exactly
    // when there are some.
    s.any_bar = s.any_bar || (p.p < 0.05 && p.se > 0);
  }
  return s;
}

bool has_flanks(const Region& r) {
  // Both ends of the core count from 1, and a core_last of 0 means that none was given. A core of
  // 3 to 8 among 10 markers has flanks; 1 to 10 has none.
  return r.core_first > 1 || (r.core_last > 0 && r.core_last < static_cast<int>(r.points.size()));
}

// Position in Mb across, -log10 p up, with room above the highest point for
// its label.
Frame region_frame(const Region& r, const RegionLine& line) {
  // Starting from the threshold keeps its line inside the frame even when every marker's p is
  // larger.
  double high = -std::log10(line.p);
  for (const Point& p : r.points) high = std::max(high, -std::log10(p.p));
  // A highest value of 3 asks for an axis up to 3 * 1.18 + 0.2 = 3.74.
  const Axis y = nice_axis(0, high * 1.18 + 0.2, 6, true);
  double lo = r.points.front().mb, hi = lo;
  for (const Point& p : r.points) lo = std::min(lo, p.mb), hi = std::max(hi, p.mb);
  // The floor of 0.005 Mb gives the axis some width when there is one marker, or when all share a
  // position.
  const double pad = std::max((hi - lo) * 0.04, 0.005);
  const double plot_width = width - left - right;
  return {left, top, plot_width, plot_height, nice_axis(lo - pad, hi + pad, 8, false), y};
}

Legend region_legend(const Region& r, const RegionLine& line, const Smallest& s) {
  const std::string n_text = fmt("%.0f", static_cast<double>(r.permutations));
  Legend legend;
  legend.add(Mark::dot, point_colour, "per-marker p-value");
  if (has_flanks(r)) legend.add(Mark::shade, "#000", "flank: analysed for context, reported by the neighbouring window");
  if (s.any_below)
    legend.add(Mark::triangle, point_colour, "p < 1/" + n_text + " (no permutation reached it), drawn at 1/" + n_text);
  legend.add(Mark::ring, best_colour,
             s.tied.size() == 1 ? "smallest p" : "smallest p, tied at " + std::to_string(s.tied.size()) + " markers");
  legend.add(Mark::dashed, line_colour,
             "region-wide 0.05: p = " + p_text(line.p) + " (" +
                 (line.bonferroni ? "Bonferroni over " + std::to_string(r.points.size()) + " markers"
                                  : fmt("%.3g", line.effective) + " effective tests from the overall p") +
                 ")");
  if (s.any_bar) legend.add(Mark::bar, "#555", "\u00b11 permutation SE, \u221a(p(1\u2212p)/" + n_text + ")");
  return legend;
}

// "chromosome 6" (or the name as given when it starts with chr), or nothing.
std::string chromosome_name(const Region& r) {
  // rfind from 0 can match only at the start, so this tests for a prefix.
  return r.chrom.empty() ? "" : r.chrom.rfind("chr", 0) == 0 ? r.chrom : "chromosome " + r.chrom;
}

std::string region_title(const Region& r) {
  const std::string where = chromosome_name(r);
  return "Haplotype sharing test, " + window_title(r.name) + (where.empty() ? "" : " (" + where + ")") +
         ": overall " + p_is(r.overall, r.overall_below) +
         (r.overall_se > 0 ? " \u00b1 " + fmt("%.2g", r.overall_se) : "");
}

std::string region_subtitle(const Region& r, const Smallest& s) {
  // The smallest p ties with itself, so there is a first entry.
  const Point& first = *s.tied.front();
  return std::to_string(r.points.size()) + " markers; smallest " + p_is(first.p, first.below) +
         (s.tied.size() == 1 ? " at " + marker_name(first) + fmt(", %.3f Mb", first.mb)
                             : ", shared by " + std::to_string(s.tied.size()) + " markers") +
         "; " + (r.test.empty() ? "" : r.test + " test, ") + fmt("%.0f", static_cast<double>(r.permutations)) +
         " permutations";
}

// Each flank shaded to halfway towards the core.
std::string flank_shading(const Region& r, const Frame& f) {
  std::string svg;
  const auto& pts = r.points;
  const auto shade = [&](double x0, double x1) {
    svg += "<rect class=\"flank\" x=\"" + num(x0) + "\" y=\"" + num(f.y0) + "\" width=\"" + num(x1 - x0) +
           "\" height=\"" + num(f.h) + "\" fill=\"#000\" fill-opacity=\"0.08\"/>\n";
  };
  // core_first counts from 1, so with core_first 4 the last flank marker is pts[2] and the first
  // core marker pts[3]; the shade ends midway between them. The right side mirrors this, and needs
  // a core_last of at least 1.
  if (r.core_first > 1) shade(f.x0, (f.px(pts[r.core_first - 2].mb) + f.px(pts[r.core_first - 1].mb)) / 2);
  if (r.core_last < static_cast<int>(pts.size()))
    shade((f.px(pts[r.core_last - 1].mb) + f.px(pts[r.core_last].mb)) / 2, f.x0 + f.w);
  return svg;
}

// The error bars of the p-values below 0.05, which no label may cover.
std::string region_bars(const Region& r, const Frame& f, Placer& labels) {
  // The bars are returned, not drawn at once: their boxes must be claimed before the threshold
  // labels are placed, while the bars are painted after those lines.
  std::string bars;
  for (const Point& p : r.points) {
    if (!(p.p < 0.05 && p.se > 0)) continue;
    Box bar{};
    bars += se_bar(f, f.px(p.mb), p.p, p.se, "data-marker=\"" + std::to_string(p.marker) + "\"", &bar);
    labels.take(bar);
  }
  return bars;
}

// The markers joined by a faint line.
std::string marker_line(const Region& r, const Frame& f) {
  std::string line_points;
  // Joined in the order of the points, which therefore have to follow the map or the line doubles
  // back.
  for (const Point& p : r.points) line_points += num(f.px(p.mb)) + "," + num(f.py(-std::log10(p.p))) + " ";
  std::string svg = "<polyline points=\"" + line_points + "\" fill=\"none\" stroke=\"" + point_colour +
                    "\" stroke-opacity=\"0.35\" stroke-width=\"1.2\"/>\n";
  return svg;
}

// Each marker as a point with its tooltip.
std::string point_marks(const Region& r, const Frame& f) {
  std::string svg = "<g class=\"points\">\n";
  for (const Point& p : r.points) {
    const double x = f.px(p.mb), yy = f.py(-std::log10(p.p));
    // Built as ready markup, so the marker's name and the "<" of a bound are escaped here.
    const std::string tip = "<title>" + escape(marker_name(p)) + fmt(": %.6f Mb, ", p.mb) +
                            escape(p_is(p.p, p.below)) +
                            (p.below ? " (no permutation reached the statistic)" : " \u00b1 " + fmt("%.2g", p.se)) +
                            "</title>";
    const std::string attributes = "class=\"point" + std::string(p.below ? " below" : "") + "\" data-marker=\"" +
                                   std::to_string(p.marker) + "\" data-p=\"" + fmt("%.6g", p.p) + "\"";
    const std::string m = mark(p.below ? Mark::triangle : Mark::dot, x, yy, point_colour, 3.5, attributes, tip);
    svg += m + "\n";
  }
  svg += "</g>\n";
  return svg;
}

// Every tied smallest p is ringed; the rings are labelled first, then the
// other markers below 0.05 by increasing p, each where it fits. More than a
// few tied markers get one label over the group instead.
std::string marker_labels(const Region& r, const Frame& f, const Smallest& s, Placer& labels) {
  // Up to four tied markers are labelled one by one; from five on they are kept out of named and
  // share one label, though each is still ringed.
  const bool group = s.tied.size() > 4;
  std::vector<const Point*> named;
  if (!group) named = s.tied;
  std::vector<const Point*> others;
  for (const Point& p : r.points)
    if (p.p < 0.05 && !tie(p, *s.smallest)) others.push_back(&p);
  // Stable, so markers with equal p keep their order along the map.
  std::stable_sort(others.begin(), others.end(), [](const Point* a, const Point* b) { return smaller(*a, *b); });
  named.insert(named.end(), others.begin(), others.end());
  std::string svg = "<g class=\"labels\">\n";
  for (const Point* p : s.tied) {
    const double x = f.px(p->mb), yy = f.py(-std::log10(p->p));
    svg += "<circle class=\"best\" data-marker=\"" + std::to_string(p->marker) + "\" cx=\"" + num(x) + "\" cy=\"" +
           num(yy) + "\" r=\"7.5\" fill=\"none\" stroke=\"" + best_colour + "\" stroke-width=\"1.6\"/>\n";
    // All rings are claimed before the first label is placed, so that the label of one tied marker
    // takes account of the rings of the others.
    labels.take_soft({x - 8, yy - 8, x + 8, yy + 8});
  }
  if (group) {
    const std::string name = marker_name(*s.tied.front()) + " \u2026 " + marker_name(*s.tied.back()) + " (" +
                             std::to_string(s.tied.size()) + " tied)";
    const double x = (f.px(s.tied.front()->mb) + f.px(s.tied.back()->mb)) / 2;
    // Climbs from just above the rings in steps of 14 pixels until the label fits; if it reaches
    // the top of the frame first, the group goes unlabelled.
    for (double yy = f.py(-std::log10(s.smallest->p)) - 12; yy > f.y0; yy -= 14) {
      const Box b = text_box(name, x, yy, 11, 'm');
      if (!labels.try_take(b, false)) continue;
      svg += text("id-label tied-group", x, yy, 11, 'm', name, std::string("fill=\"") + best_colour + "\" " + halo);
      break;
    }
  }
  for (const Point* p : named) {
    const double x = f.px(p->mb), yy = f.py(-std::log10(p->p));
    const std::string name = marker_name(*p);
    const bool best = tie(*p, *s.smallest);
    struct Spot {
      double x, y;
      char anchor;
    };
    // In order of preference: right, left and centred above the point, right and left below it,
    // then farther above and farther below. SVG's y grows downwards.
    const Spot spots[] = {{x + 9, yy - 7, 's'}, {x - 9, yy - 7, 'e'}, {x, yy - 12, 'm'}, {x + 9, yy + 13, 's'},
                          {x - 9, yy + 13, 'e'}, {x, yy - 26, 'm'}, {x, yy + 24, 'm'}};
    // Goes through the seven spots twice, the second time with try_take's flag off: pass 9 is spot
    // 2 again. A marker that fits nowhere gets no label but keeps its tooltip.
    for (int pass = 0; pass < 14; ++pass) {
      const Spot& spot = spots[pass % 7];
      const Box b = text_box(name, spot.x, spot.y, 11, spot.anchor);
      if (!labels.try_take(b, pass < 7)) continue;
      svg += text("id-label", spot.x, spot.y, 11, spot.anchor, name,
                  std::string("data-marker=\"") + std::to_string(p->marker) + "\" fill=\"" +
                      (best ? best_colour : "#333") + "\" " + halo);
      break;
    }
  }
  svg += "</g>\n";
  return svg;
}

}  // namespace

// Uses the same ordering as smallest_p, so a bound wins over an equal printed p and leads to the
// fallback.
RegionLine region_line(const Region& r) {
  const double markers = static_cast<double>(r.points.size());
  const Point* best = &r.points.front();
  for (const Point& p : r.points)
    if (smaller(p, *best)) best = &p;
  // A bound gives no exact value to divide, and a p of 1 would make log1p infinite. With 20
  // markers the fallback threshold is about 0.00256.
  if (best->below || r.overall_below || r.overall >= 1 || best->p >= 1)
    return {1 - std::pow(0.95, 1 / markers), markers, true};
  // An overall p of 0.02 and a smallest p of 0.005 give M of about 4.03, hence a threshold near
  // 0.0126, if there are at least five markers. log1p keeps its precision for small p-values.
  const double m = std::clamp(std::log1p(-r.overall) / std::log1p(-best->p), 1.0, markers);
  return {1 - std::pow(0.95, 1 / m), m, false};
}

std::string render_region(const Region& r) {
  const Smallest s = smallest_p(r);
  const RegionLine line = region_line(r);
  const Frame f = region_frame(r, line);
  const Legend legend = region_legend(r, line, s);
  const double legend_top = top + plot_height + 68;
  // The legend's rows depend on the width it may fill, so rows() must be given the same width as
  // draw() below.
  const double height = legend_top + Legend::row_height * legend.rows(width - 2 * 16) + 8;

  const std::string where = chromosome_name(r);
  const std::string title = region_title(r);
  std::string svg = svg_open(width, height, title);
  svg += text("title", left, 30, 17, 's', fit_text(title, width - left - 8, 17), "font-weight=\"bold\"");
  svg += text("subtitle", left, 54, 12, 's', fit_text(region_subtitle(r, s), width - left - 8, 12), "fill=\"#444\"");

  svg += y_axis(f, "\u2212log10 p");
  if (has_flanks(r)) svg += flank_shading(r, f);
  svg += x_axis(f, (where.empty() ? std::string("Position") : "Position on " + where) + " (Mb)");

  // The labels must keep clear of the points, of each other and of the
  // threshold labels; all stay inside the frame.
  Placer labels({f.x0 + 2, f.y0 + 2, f.x0 + f.w - 2, f.y0 + f.h - 2});
  // Claimed before any text is placed, so that labels for the lines and markers find the points
  // already there.
  for (const Point& p : r.points) {
    const double x = f.px(p.mb), yy = f.py(-std::log10(p.p));
    labels.take_soft({x - 5, yy - 7, x + 5, yy + 5});
  }
  // The error bars first: no label, the lines' included, runs through one.
  const std::string bars = region_bars(r, f, labels);
  svg += threshold_line(f, "nominal", -std::log10(0.05), "#999", "2 3", "p = 0.05", labels);
  svg += threshold_line(f, "region-wide", -std::log10(line.p), line_colour, "6 4", "region-wide 0.05", labels);
  svg += marker_line(r, f);
  // Computed before the threshold lines but painted here, beneath the points.
  svg += "<g class=\"se-bars\">\n" + bars + "</g>\n";
  svg += point_marks(r, f);
  svg += marker_labels(r, f, s, labels);

  svg += legend.draw(16, legend_top, width - 2 * 16);
  svg += "</svg>\n";
  return svg;
}

}  // namespace qt::plot
