// The Manhattan plot: every SNP's -log10 p along the genome, chromosomes side
// by side. Every SNP with a small p is drawn as its own point; the dense band
// of large p-values, where a million SNPs cover each other many times over,
// is thinned to one mark per small cell, and the figure says so.
#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "genome.h"
#include "svgkit.h"

namespace qt::plot {
namespace {

const char* const colours[] = {"#1f4e79", "#6fa8dc"};
const char* const genome_colour = "#c0392b";
const char* const suggestive_colour = "#2471a3";

constexpr double width = 1200, left = 80, right = 24, top = 84, plot_height = 380, cell = 2, dot = 2.2;

std::string chrom_label(const std::string& name) {
  if (name.size() > 3 && (name.compare(0, 3, "chr") == 0 || name.compare(0, 3, "Chr") == 0)) return name.substr(3);
  return name;
}

struct Layout {
  std::vector<std::int64_t> lo, hi;
  std::vector<double> x0, x1;
  double px(int c, std::int64_t pos) const {
    if (hi[c] == lo[c]) return (x0[c] + x1[c]) / 2;
    return x0[c] + static_cast<double>(pos - lo[c]) / static_cast<double>(hi[c] - lo[c]) * (x1[c] - x0[c]);
  }
};

// Each chromosome as wide as the span of its SNPs, never narrower than a
// few pixels, with a small gap between neighbours.
Layout lay_out(const Genome& g, double x0, double w) {
  const std::size_t chroms = g.chroms.size();
  Layout l{std::vector<std::int64_t>(chroms, INT64_MAX), std::vector<std::int64_t>(chroms, INT64_MIN), {}, {}};
  for (std::size_t i = 0; i < g.size(); ++i) {
    l.lo[g.chrom[i]] = std::min(l.lo[g.chrom[i]], g.pos[i]);
    l.hi[g.chrom[i]] = std::max(l.hi[g.chrom[i]], g.pos[i]);
  }
  double total = 0;
  for (std::size_t c = 0; c < chroms; ++c) total += static_cast<double>(l.hi[c] - l.lo[c]);
  const double gap = chroms > 1 ? std::min(8.0, w * 0.25 / static_cast<double>(chroms - 1)) : 0;
  const double pad = 6, usable = w - 2 * pad - gap * static_cast<double>(chroms - 1);
  std::vector<double> share(chroms);
  double shares = 0;
  for (std::size_t c = 0; c < chroms; ++c) {
    share[c] = std::max(static_cast<double>(l.hi[c] - l.lo[c]), total * 0.004);
    if (share[c] <= 0) share[c] = 1;
    shares += share[c];
  }
  double x = x0 + pad;
  for (std::size_t c = 0; c < chroms; ++c) {
    const double cw = usable * share[c] / shares;
    l.x0.push_back(x);
    l.x1.push_back(x + cw);
    x += cw + gap;
  }
  return l;
}

std::string tip(const Genome& g, std::size_t i) {
  return "<title>" +
         escape(g.id[i] + " " + g.chroms[g.chrom[i]] + ":" + std::to_string(g.pos[i]) + ", window " +
                g.windows[g.window[i]] + ", p " + (g.below[i] ? "< " : "= ") + p_text(g.p[i]) +
                (g.below[i] ? "" : " \u00b1 " + fmt("%.2g", g.se[i]))) +
         "</title>";
}


// The smaller of two SNPs' p-values: a bound below 1/permutations before an
// equal printed p.
bool smaller_p(const Genome& g, std::size_t a, std::size_t b) {
  return g.p[a] < g.p[b] || (g.p[a] == g.p[b] && g.below[a] && !g.below[b]);
}

// The picture's lines: genome-wide at 0.05 / windows (Bonferroni over the
// windows), suggestive at 1 / windows unless given.
struct Lines {
  double windows, genome_p, suggestive_p;
};

Lines significance_lines(const Genome& g, const GenomeOptions& o) {
  const double windows = static_cast<double>(o.windows > 0 ? o.windows : g.windows.size());
  return {windows, 0.05 / windows, o.suggestive > 0 ? o.suggestive : std::min(1.0, 1 / windows)};
}

// The top hits: each window's smallest p (the first SNP when tied) below the
// suggestive line, or in a window significant genome-wide (overall p below
// 0.05 / windows; a bound "<" at the threshold is below it too), smallest
// first, at most o.labels of them.
struct Hits {
  std::vector<std::size_t> labelled;
  std::vector<char> significant;  // per window
  std::size_t passing = 0;        // windows of the table significant genome-wide
};

Hits top_hits(const Genome& g, const std::vector<WindowRow>& table, const Lines& lines, const GenomeOptions& o) {
  const std::size_t n = g.size();
  auto smaller = [&](std::size_t a, std::size_t b) { return smaller_p(g, a, b); };
  std::vector<std::size_t> lead(g.windows.size(), n);
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t& b = lead[g.window[i]];
    if (b == n || smaller(i, b)) b = i;
  }
  Hits h;
  h.significant.assign(g.windows.size(), 0);
  for (const WindowRow& w : table)
    if (w.overall_p < lines.genome_p || (w.overall_below && w.overall_p <= lines.genome_p)) {
      ++h.passing;
      const auto at = std::find(g.windows.begin(), g.windows.end(), w.window);
      if (at != g.windows.end()) h.significant[static_cast<std::size_t>(at - g.windows.begin())] = 1;
    }
  for (std::size_t b : lead)
    if (b < n && (g.p[b] < lines.suggestive_p || h.significant[g.window[b]])) h.labelled.push_back(b);
  std::sort(h.labelled.begin(), h.labelled.end(), [&](std::size_t a, std::size_t b) {
    return smaller(a, b) || (!smaller(b, a) && a < b);
  });
  if (h.labelled.size() > static_cast<std::size_t>(o.labels)) h.labelled.resize(static_cast<std::size_t>(o.labels));
  return h;
}

// Which SNPs are drawn one by one: the small p-values, those below
// 1/permutations (their own mark) and the named hits; at most
// kMostSinglePoints of the first two, the smallest.
struct Singles {
  std::vector<char> single;
  std::size_t capped = 0;  // small p-values thinned past kMostSinglePoints
  std::size_t kept = 0, band = 0;
  bool any_below = false;
};

Singles drawn_one_by_one(const Genome& g, const std::vector<std::size_t>& labelled, const GenomeOptions& o) {
  const std::size_t n = g.size();
  Singles d;
  d.single.resize(n);
  for (std::size_t i = 0; i < n; ++i) d.single[i] = g.p[i] < o.keep || g.below[i];
  {
    std::vector<std::size_t> small;
    for (std::size_t i = 0; i < n; ++i)
      if (d.single[i]) small.push_back(i);
    if (small.size() > kMostSinglePoints) {
      std::stable_sort(small.begin(), small.end(), [&](std::size_t a, std::size_t b) { return smaller_p(g, a, b); });
      for (std::size_t k = kMostSinglePoints; k < small.size(); ++k) d.single[small[k]] = 0;
      d.capped = small.size() - kMostSinglePoints;
    }
  }
  for (std::size_t h : labelled) {
    if (!d.single[h] && d.capped > 0) --d.capped;
    d.single[h] = 1;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (d.single[i]) ++d.kept;
    else ++d.band;
    d.any_below = d.any_below || g.below[i];
  }
  return d;
}

// The legend's rows before the thinned band's (which only the thinning
// knows).
Legend manhattan_legend(const Genome& g, const Lines& lines, const Hits& hits, const Singles& d) {
  Legend legend;
  const bool one_chromosome = g.chroms.size() == 1;
  legend.add(Mark::dot, colours[0],
             std::string("SNP p-value") + (d.kept < g.size() ? " drawn one by one" : "") +
                 (one_chromosome ? "" : " (chromosomes in alternating colours)"),
             dot + 0.6);
  if (d.any_below)
    legend.add(Mark::triangle, colours[0], "p < 1/permutations (no permutation reached it), drawn at 1/permutations",
               dot + 0.6);
  legend.add(Mark::dashed, genome_colour,
             "genome-wide 0.05/" + fmt("%.0f", lines.windows) + " windows = " + p_text(lines.genome_p) +
                 " (Bonferroni over windows)");
  legend.add(Mark::dashed, suggestive_colour, "suggestive p = " + p_text(lines.suggestive_p));
  if (!hits.labelled.empty())
    legend.add(Mark::bar, "#555", "\u00b11 permutation SE of a named hit, \u221a(p(1\u2212p)/n)");
  if (hits.passing > 0)
    legend.add(Mark::dot, genome_colour, "named in red: the window's overall p is below the genome-wide line", dot + 0.6);
  return legend;
}

// The band of SNPs not drawn one by one, one mark per cell, in the two
// chromosome colours.
std::array<Dots, 2> thinned_band(const Genome& g, const Frame& f, const Layout& l, const Singles& d) {
  Cells cells(f.box(), cell);
  std::array<Dots, 2> thinned;
  for (std::size_t i = 0; i < g.size(); ++i) {
    if (d.single[i]) continue;
    const int c = g.chrom[i];
    const double x = l.px(c, g.pos[i]), yy = f.py(-std::log10(g.p[i]));
    if (cells.claim(x, yy)) thinned[c % 2].add(x, yy);
  }
  return thinned;
}

// What the figure says under its legend: how the SNPs were thinned, and a
// genome-wide line that no p-value can reach; each note on as many lines as
// the canvas's width needs.
std::vector<std::string> figure_notes(const Genome& g, const Lines& lines, const Singles& d, std::size_t marks,
                                      const GenomeOptions& o) {
  const long most = *std::max_element(g.permutations.begin(), g.permutations.end());
  std::vector<std::string> notes;
  if (d.capped > 0)
    notes.push_back("Thinned: " + thousands(d.kept) + " SNPs are drawn one by one, the smallest p-values and the named "
                    "hits; the other " + thousands(d.band) + " (" + thousands(d.capped) + " of them with p < " +
                    p_text(o.keep) + " or p < 1/permutations) are drawn as " + thousands(marks) + " marks, one per " +
                    fmt("%g", cell) + "\u00d7" + fmt("%g", cell) + "-pixel cell.");
  else if (marks < d.band)
    notes.push_back("Thinned: the " + thousands(d.band) + " SNPs with p \u2265 " + p_text(o.keep) + " are drawn as " +
                    thousands(marks) + " marks, one per " + fmt("%g", cell) + "\u00d7" + fmt("%g", cell) +
                    "-pixel cell; " +
                    (d.kept == 0   ? std::string("no SNP has p < ") + p_text(o.keep) + " or p < 1/permutations."
                     : d.kept == 1 ? "the one SNP with p < " + p_text(o.keep) + ", p < 1/permutations or named is drawn."
                                   : "all " + thousands(d.kept) + " SNPs with p < " + p_text(o.keep) +
                                         ", p < 1/permutations or named are drawn."));
  if (lines.genome_p < 1.0 / static_cast<double>(most))
    notes.push_back("With at most " + std::to_string(most) + " permutations no p-value can fall below 1/" +
                    std::to_string(most) + ", above the genome-wide line.");
  std::vector<std::string> wrapped;
  for (const std::string& note : notes)
    for (std::string& line : wrap_text(note, width - 32, 12)) wrapped.push_back(std::move(line));
  return wrapped;
}

// Chromosome names under the axis, in a second row where the first is
// taken; a single chromosome gets its base-pair axis instead.
std::string chromosome_axis(const Genome& g, const Frame& f, const Layout& l) {
  const bool one_chromosome = g.chroms.size() == 1;
  std::string svg;
  Placer names({0, f.y0 + f.h, width, f.y0 + f.h + 40});
  svg += "<g class=\"chromosomes\">\n";
  for (std::size_t c = 0; c < g.chroms.size(); ++c) {
    const double x = (l.x0[c] + l.x1[c]) / 2;
    svg += "<rect class=\"chrom\" data-chrom=\"" + escape(g.chroms[c]) + "\" data-lo=\"" + std::to_string(l.lo[c]) +
           "\" data-hi=\"" + std::to_string(l.hi[c]) + "\" x=\"" + num(l.x0[c]) + "\" y=\"" + num(f.y0 + 1) +
           "\" width=\"" + num(l.x1[c] - l.x0[c]) + "\" height=\"" + num(f.h - 2) + "\" fill=\"" +
           (c % 2 ? "#f4f6f8" : "white") + "\"/>\n";
    if (one_chromosome) break;
    const std::string label = chrom_label(g.chroms[c]);
    for (double baseline : {f.y0 + f.h + 17, f.y0 + f.h + 31}) {
      if (!names.try_take(text_box(label, x, baseline, 11, 'm'))) continue;
      svg += text("xtick", x, baseline, 11, 'm', label, "data-chrom=\"" + escape(g.chroms[c]) + "\"");
      break;
    }
  }
  svg += "</g>\n";
  if (one_chromosome) {
    // The Mb at the frame's edges, from the layout's own mapping of bp to x.
    const double span = static_cast<double>(l.hi[0] - l.lo[0]);
    const auto mb_at = [&](double x) {
      if (span == 0) return static_cast<double>(l.lo[0]) / 1e6 + (x - l.x0[0]) / f.w;
      return (static_cast<double>(l.lo[0]) + (x - l.x0[0]) / (l.x1[0] - l.x0[0]) * span) / 1e6;
    };
    Frame bp = f;
    bp.x = nice_axis(mb_at(f.x0), mb_at(f.x0 + f.w), 8, false);
    if (span == 0) {  // one position: centred, as the layout puts it
      const double mid = static_cast<double>(l.lo[0]) / 1e6;
      bp.x = nice_axis(mid - 0.5, mid + 0.5, 8, false);
    }
    const std::string name = g.chroms[0].rfind("chr", 0) == 0 ? g.chroms[0] : "chromosome " + g.chroms[0];
    svg += x_axis(bp, "Position on " + name + " (Mb)");
  } else {
    svg += text("xlabel", f.x0 + f.w / 2, f.y0 + f.h + 52, 14, 'm', "Chromosome");
  }
  return svg;
}

// The named hits' error bars, where they are: the labels keep clear of them.
// reach: the top of each hit's point or bar.
std::string hit_bars(const Genome& g, const Frame& f, const Layout& l, const std::vector<std::size_t>& labelled,
                     Placer& labels, std::vector<double>& reach) {
  std::string bars;
  reach.assign(labelled.size(), 0);
  for (std::size_t k = 0; k < labelled.size(); ++k) {
    const std::size_t h = labelled[k];
    const double x = l.px(g.chrom[h], g.pos[h]), yy = f.py(-std::log10(g.p[h]));
    reach[k] = yy - 4;
    if (g.below[h]) continue;
    Box bar{};
    bars += se_bar(f, x, g.p[h], g.se[h], "data-row=\"" + std::to_string(h + 1) + "\"", &bar);
    labels.take(bar);
    reach[k] = std::min(reach[k], bar.y0 - 1);
  }
  return bars;
}

// The SNPs drawn one by one, each with its tooltip; the labels avoid them
// where they can.
std::string single_points(const Genome& g, const Frame& f, const Layout& l, const Singles& d, Placer& labels) {
  std::string points;
  for (std::size_t i = 0; i < g.size(); ++i) {
    if (!d.single[i]) continue;
    const int c = g.chrom[i];
    const double x = l.px(c, g.pos[i]), yy = f.py(-std::log10(g.p[i]));
    const std::string attributes = "class=\"point" + std::string(g.below[i] ? " below" : "") + "\" data-row=\"" +
                                   std::to_string(i + 1) + "\" data-p=\"" + fmt("%.6g", g.p[i]) + "\"";
    points += mark(g.below[i] ? Mark::triangle : Mark::dot, x, yy, colours[c % 2], dot + 0.6, attributes, tip(g, i)) +
              "\n";
    labels.take_soft({x - 3, yy - 3, x + 3, yy + 3});
  }
  return points;
}

// Each hit's name above its point (and its bar) where there is room, else
// higher up or beside with a leader line that crosses no other name, bar or
// leader; red for a window significant genome-wide.
std::string hit_names(const Genome& g, const Layout& l, const Hits& hits, const std::vector<double>& reach,
                      Placer& labels) {
  std::string svg;
  for (std::size_t k = 0; k < hits.labelled.size(); ++k) {
    const std::size_t h = hits.labelled[k];
    const double x = l.px(g.chrom[h], g.pos[h]);
    const std::string label = g.id[h] + "  " + (g.below[h] ? "< " : "") + p_text(g.p[h]);
    const double w = text_box(label, 0, 0, 11, 's').x1;
    bool placed = false;
    for (int pass = 0; pass < 2 && !placed; ++pass)
      for (int step = 0; step < 24 && !placed; ++step)
        for (double dx : {0.0, -w / 2 - 6, w / 2 + 6}) {
          const double lx = x + dx, ly = reach[k] - 6 - 14 * step;
          const Box box = text_box(label, lx, ly, 11, 'm');
          const bool leader = step > 0 || dx != 0;
          const Segment line{x, reach[k], lx, box.y1 + 1};
          if (!labels.free(box, pass == 0) || (leader && !labels.segment_free(line))) continue;
          labels.take(box);
          if (leader) {
            labels.take_segment(line);
            svg += "<line class=\"leader\" x1=\"" + num(line.x0) + "\" y1=\"" + num(line.y0) + "\" x2=\"" +
                   num(line.x1) + "\" y2=\"" + num(line.y1) + "\" stroke=\"#888\" stroke-width=\"0.8\"/>\n";
          }
          svg += text(hits.significant[g.window[h]] ? "hit-label significant" : "hit-label", lx, ly, 11, 'm', label,
                      "data-row=\"" + std::to_string(h + 1) + "\" fill=\"" +
                          (hits.significant[g.window[h]] ? genome_colour : "#222") + "\" " + halo);
          placed = true;
          break;
        }
  }
  return svg;
}

}  // namespace

std::string permutations_text(const Genome& g) {
  const auto [lo, hi] = std::minmax_element(g.permutations.begin(), g.permutations.end());
  return (*lo == *hi ? std::to_string(*lo) : std::to_string(*lo) + " to " + std::to_string(*hi)) + " permutations";
}

std::string render_manhattan(const Genome& g, const std::vector<WindowRow>& table, const GenomeOptions& o) {
  const std::size_t n = g.size();
  const Lines lines = significance_lines(g, o);

  double high = std::max(-std::log10(lines.genome_p), -std::log10(lines.suggestive_p));
  for (double p : g.p) high = std::max(high, -std::log10(p));
  const double plot_width = width - left - right;
  // Headroom for the labels over the highest point.
  const Axis y = nice_axis(0, high * (1 + 40 / plot_height) + 0.1, 7, true);
  const Frame f{left, top, plot_width, plot_height, {0, 1, 1, 0}, y};
  const Layout l = lay_out(g, f.x0, f.w);

  const Hits hits = top_hits(g, table, lines, o);
  const Singles drawn = drawn_one_by_one(g, hits.labelled, o);
  Legend legend = manhattan_legend(g, lines, hits, drawn);
  // The thinning, done before the layout so that the figure can say what it did.
  const std::array<Dots, 2> thinned = thinned_band(g, f, l, drawn);
  const std::size_t marks = thinned[0].size() + thinned[1].size();
  if (marks > 0)
    legend.add(Mark::dot, colours[1],
               "thinned SNPs: one mark per " + fmt("%g", cell) + "\u00d7" + fmt("%g", cell) + "-pixel cell", dot);
  const std::vector<std::string> notes = figure_notes(g, lines, drawn, marks, o);
  const double legend_top = top + plot_height + 74;
  const double legend_rows = legend.rows(width - 32);
  const double height = legend_top + Legend::row_height * (legend_rows + static_cast<double>(notes.size())) + 8;

  const std::string title = "Haplotype sharing test, genome-wide: " + plural(n, "SNP", "SNPs") + " in " +
                            plural(static_cast<std::size_t>(lines.windows), "window", "windows") +
                            (table.empty() ? "" : ", " + std::to_string(hits.passing) + " significant");
  std::string svg = svg_open(width, height, title);
  svg += text("title", left, 30, 17, 's', fit_text(title, width - left - 8, 17), "font-weight=\"bold\"");
  svg += text("subtitle", left, 54, 12, 's', fit_text(
              (g.test.empty() ? "" : g.test + " test, ") + permutations_text(g) +
                  "; each SNP reported by one window; genomic inflation \u03bb = " +
                  fmt("%.3f", genomic_lambda(g.p)), width - left - 8, 12),
              "fill=\"#444\"");
  svg += y_axis(f, "\u2212log10 p");
  svg += chromosome_axis(g, f, l);

  // The labels' room: the bars first, then the lines' own labels, then the
  // points, then the hits' names.
  Placer labels({f.x0 + 2, f.y0 + 2, f.x0 + f.w - 2, f.y0 + f.h - 2});
  std::vector<double> reach;
  const std::string bars = hit_bars(g, f, l, hits.labelled, labels, reach);
  svg += threshold_line(f, "genome-wide", -std::log10(lines.genome_p), genome_colour, "6 4", "genome-wide", labels);
  svg += threshold_line(f, "suggestive", -std::log10(lines.suggestive_p), suggestive_colour, "3 3", "suggestive",
                        labels);

  // The band first, under the points drawn one by one.
  const std::string points = single_points(g, f, l, drawn, labels);
  svg += "<g class=\"thinned\">\n" + thinned[0].path("band", colours[0], dot) + thinned[1].path("band", colours[1], dot) +
         "</g>\n";
  svg += "<g class=\"points\">\n" + points + "</g>\n";

  // Named hits: their error bars first, which no label may cover; then the
  // names.
  svg += "<g class=\"hits\">\n";
  svg += bars;
  svg += hit_names(g, l, hits, reach, labels);
  svg += "</g>\n";

  svg += legend.draw(16, legend_top, width - 32);
  for (std::size_t k = 0; k < notes.size(); ++k)
    svg += text("note", 16, legend_top + Legend::row_height * (legend_rows + static_cast<double>(k)), 12, 's',
                notes[k], "fill=\"#444\"");
  svg += "</svg>\n";
  return svg;
}

}  // namespace qt::plot
