// The QQ plot: the SNPs' -log10 p in increasing order against what they would
// be with no association anywhere, -log10((i - 0.5) / n), and the genomic
// inflation factor lambda from the median p-value.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "genome.h"
#include "svgkit.h"

namespace qt::plot {
namespace {

const char* const point_colour = "#1f4e79";
constexpr double width = 640, left = 80, top = 84, side = 500, cell = 2, dot = 2.2;  // 60 to the right

// The standard normal lower quantile (Acklam's rational approximation, then
// one Halley step on erfc for full double precision).
double normal_lower_quantile(double q) {
  static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                             1.383577518672690e+02, -3.066479806614716e+01, 2.506628277459239e+00};
  static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                             6.680131188771972e+01, -1.328068155288572e+01};
  static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                             -2.549732539343734e+00, 4.374664141464968e+00, 2.938163982698783e+00};
  static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                             3.754408661907416e+00};
  double x;
  if (q < 0.02425) {
    const double t = std::sqrt(-2 * std::log(q));
    x = (((((c[0] * t + c[1]) * t + c[2]) * t + c[3]) * t + c[4]) * t + c[5]) /
        ((((d[0] * t + d[1]) * t + d[2]) * t + d[3]) * t + 1);
  } else if (q <= 1 - 0.02425) {
    const double t = q - 0.5, r = t * t;
    x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * t /
        (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
  } else {
    const double t = std::sqrt(-2 * std::log1p(-q));
    x = -(((((c[0] * t + c[1]) * t + c[2]) * t + c[3]) * t + c[4]) * t + c[5]) /
        ((((d[0] * t + d[1]) * t + d[2]) * t + d[3]) * t + 1);
  }
  const double e = 0.5 * std::erfc(-x / std::sqrt(2.0)) - q;
  const double u = e * std::sqrt(2 * M_PI) * std::exp(x * x / 2);
  return x - u / (1 + x * u / 2);
}

// The continued fraction of the regularised incomplete beta function
// (modified Lentz), for x below (a + 1) / (a + b + 2), where it converges fast.
double beta_fraction(double a, double b, double x) {
  const double tiny = 1e-300;
  double c = 1, d = 1 - (a + b) * x / (a + 1);
  d = 1 / (std::fabs(d) < tiny ? tiny : d);
  double h = d;
  for (int m = 1; m <= 10000; ++m) {
    const double m2 = 2.0 * m;
    for (const double term : {m * (b - m) * x / ((a + m2 - 1) * (a + m2)),
                              -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1))}) {
      d = 1 + term * d;
      d = 1 / (std::fabs(d) < tiny ? tiny : d);
      c = 1 + term / c;
      if (std::fabs(c) < tiny) c = tiny;
      h *= d * c;
    }
    if (std::fabs(d * c - 1) < 1e-15) break;
  }
  return h;
}

}  // namespace

double incomplete_beta(double a, double b, double x) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  const double front =
      std::exp(a * std::log(x) + b * std::log1p(-x) - (std::lgamma(a) + std::lgamma(b) - std::lgamma(a + b)));
  if (x < (a + 1) / (a + b + 2)) return front * beta_fraction(a, b, x) / a;
  return 1 - front * beta_fraction(b, a, 1 - x) / b;
}

double beta_quantile(double q, double a, double b) {
  // Bisection on log x: the quantiles of the smallest order statistics of a
  // million p-values lie near 1e-8, where a bisection on x would need many
  // more steps for the same relative precision.
  double lo = -745, hi = 0;  // log x
  for (int k = 0; k < 200 && hi - lo > 1e-13; ++k) {
    const double mid = (lo + hi) / 2;
    (incomplete_beta(a, b, std::exp(mid)) < q ? lo : hi) = mid;
  }
  return std::exp((lo + hi) / 2);
}

double normal_upper_quantile(double q) { return -normal_lower_quantile(q); }

double genomic_lambda(std::vector<double> p) {
  if (p.empty()) return 1;
  const std::size_t half = p.size() / 2;
  std::nth_element(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(half), p.end());
  double median = p[half];
  if (p.size() % 2 == 0) median = (median + *std::max_element(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(half))) / 2;
  if (median >= 1) return 0;
  const double z = normal_upper_quantile(median / 2);
  return z * z / 0.45493642311957283;  // the median of chi-square with one degree of freedom
}

namespace {

// -log10 of the p-value that rank (from 0, the smallest) of count p-values
// would have with no association anywhere.
double expected_at(std::size_t rank, double count) {
  return -std::log10((static_cast<double>(rank) + 0.5) / count);
}

// The SNPs by increasing p; a bound below 1/permutations before an equal
// printed p.
std::vector<std::size_t> increasing_p(const Genome& g) {
  std::vector<std::size_t> order(g.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return g.p[a] < g.p[b] || (g.p[a] == g.p[b] && g.below[a] && !g.below[b]);
  });
  return order;
}

Legend qq_legend(bool any_below) {
  Legend legend;
  legend.add(Mark::dot, point_colour, "SNP p-value against its expectation", dot + 0.6);
  if (any_below)
    legend.add(Mark::triangle, point_colour, "p < 1/permutations (no permutation reached it), drawn at 1/permutations",
               dot + 0.6);
  legend.add(Mark::solid, "#999", "expected with no association");
  legend.add(Mark::shade, "#1f4e79", "95% band of each rank's p with no association (beta quantiles)");
  return legend;
}

// Which SNPs are drawn one by one (the small p-values and those below
// 1/permutations, at most kMostSinglePoints of them, the smallest), and the
// others thinned to one mark per cell.
struct QqThinning {
  std::vector<char> single;
  std::size_t band = 0, capped = 0;  // capped: small p-values thinned past kMostSinglePoints
  Dots thinned;
};

QqThinning thin_qq(const Genome& g, const Frame& f, const std::vector<std::size_t>& order, const GenomeOptions& o) {
  const std::size_t n = g.size();
  const double count = static_cast<double>(n);
  QqThinning t;
  t.single.resize(n);
  Cells cells(f.box(), cell);
  for (std::size_t rank = 0; rank < n; ++rank) {
    const std::size_t i = order[rank];
    t.single[i] = (g.p[i] < o.keep || g.below[i]) && rank < kMostSinglePoints;
    if (t.single[i]) continue;
    if (g.p[i] < o.keep || g.below[i]) ++t.capped;
    ++t.band;
    const double px = f.px(expected_at(rank, count)), py = f.py(-std::log10(g.p[i]));
    if (cells.claim(px, py)) t.thinned.add(px, py);
  }
  return t;
}

// The pointwise 95% band: with no association the p-value of rank i (of n,
// from the smallest) is the i-th order statistic of n uniforms,
// Beta(i, n - i + 1). Drawn at every rank up to 50, then at ranks spread
// evenly on the log scale, each end clipped to the frame.
std::string null_band(const Frame& f, std::size_t n) {
  const double count = static_cast<double>(n);
  std::vector<std::size_t> ranks;
  for (std::size_t i = 1; i <= n && i <= 50; ++i) ranks.push_back(i);
  for (double r = 50; r < count;) {
    r = std::min(count, std::ceil(r * 1.03));
    if (static_cast<std::size_t>(r) > ranks.back()) ranks.push_back(static_cast<std::size_t>(r));
  }
  std::string upper, lower;
  const auto clip = [&](double v) { return std::clamp(v, f.y.lo, f.y.hi); };
  std::string ends;
  for (std::size_t k = 0; k < ranks.size(); ++k) {
    const double i = static_cast<double>(ranks[k]);
    const double e = expected_at(ranks[k] - 1, count);
    const double hi = -std::log10(beta_quantile(0.025, i, count - i + 1));
    const double lo = -std::log10(beta_quantile(0.975, i, count - i + 1));
    upper += num(f.px(e)) + "," + num(f.py(clip(hi))) + " ";
    lower = num(f.px(e)) + "," + num(f.py(clip(lo))) + " " + lower;
    if (k == 0) ends = "data-rank1=\"" + fmt("%.6g", hi) + " " + fmt("%.6g", lo) + "\"";
  }
  return "<polygon class=\"qq-band\" " + ends + " points=\"" + upper + lower +
         "\" fill=\"#1f4e79\" fill-opacity=\"0.08\" stroke=\"none\"/>\n";
}

// The SNPs drawn one by one, each with its tooltip.
std::string qq_points(const Genome& g, const Frame& f, const std::vector<std::size_t>& order,
                      const std::vector<char>& single) {
  const double count = static_cast<double>(g.size());
  std::string points;
  for (std::size_t rank = 0; rank < g.size(); ++rank) {
    const std::size_t i = order[rank];
    const double px = f.px(expected_at(rank, count)), py = f.py(-std::log10(g.p[i]));
    if (!single[i]) continue;
    const std::string attributes = "class=\"point" + std::string(g.below[i] ? " below" : "") + "\" data-row=\"" +
                                   std::to_string(i + 1) + "\" data-p=\"" + fmt("%.6g", g.p[i]) +
                                   "\" data-expected=\"" + fmt("%.6g", expected_at(rank, count)) + "\"";
    const std::string tip = "<title>" +
                            escape(g.id[i] + ": p " + (g.below[i] ? "< " : "= ") + p_text(g.p[i]) +
                                   (g.below[i] ? "" : " \u00b1 " + fmt("%.2g", g.se[i]))) +
                            "</title>";
    points += mark(g.below[i] ? Mark::triangle : Mark::dot, px, py, point_colour, dot + 0.6, attributes, tip) + "\n";
  }
  return points;
}

// How the SNPs were thinned, on two lines at `at`: the canvas is narrow.
std::string thinning_note(std::size_t n, const QqThinning& t, const GenomeOptions& o, double at) {
  std::string svg = text("note", 16, at, 12, 's',
                         "Thinned: the " + thousands(t.band) + " SNPs with p \u2265 " + p_text(o.keep) +
                             (t.capped > 0 ? " or beyond the " + thousands(kMostSinglePoints) + " smallest"
                                           : std::string()) +
                             " are drawn as " + thousands(t.thinned.size()) + " marks,",
                         "fill=\"#444\"");
  svg += text("note", 16, at + Legend::row_height, 12, 's',
              "one per " + fmt("%g", cell) + "\u00d7" + fmt("%g", cell) + "-pixel cell; " +
                  (n == t.band       ? std::string("no SNP is drawn one by one.")
                   : n - t.band == 1 ? std::string("the one other is drawn on its own.")
                                     : "all " + thousands(n - t.band) + " others are drawn one by one."),
              "fill=\"#444\"");
  return svg;
}

}  // namespace

std::string render_qq(const Genome& g, const GenomeOptions& o) {
  const std::size_t n = g.size();
  const std::vector<std::size_t> order = increasing_p(g);
  const double count = static_cast<double>(n);

  double observed_high = 0;
  bool any_below = false;
  for (std::size_t i = 0; i < n; ++i) {
    observed_high = std::max(observed_high, -std::log10(g.p[i]));
    any_below = any_below || g.below[i];
  }
  const Axis x = nice_axis(0, expected_at(0, count) * 1.04, 7, true);
  const Axis y = nice_axis(0, std::max(observed_high * 1.06, 1.0), 7, true);
  const Frame f{left, top, side, side, x, y};
  const double lambda = genomic_lambda(g.p);

  Legend legend = qq_legend(any_below);
  // The thinning first, so that the figure can say what it did.
  const QqThinning t = thin_qq(g, f, order, o);
  const bool notes = t.thinned.size() < t.band;
  if (t.thinned.size() > 0)
    legend.add(Mark::dot, point_colour,
               "thinned SNPs: one mark per " + fmt("%g", cell) + "\u00d7" + fmt("%g", cell) + "-pixel cell", dot);
  const double legend_top = top + side + 66;
  const double legend_rows = legend.rows(width - 32);
  const double height = legend_top + Legend::row_height * (legend_rows + (notes ? 2 : 0)) + 8;

  const std::string title = "QQ plot: " + plural(n, "SNP", "SNPs") + ", \u03bb = " + fmt("%.3f", lambda);
  std::string svg = svg_open(width, height, title);
  svg += text("title", left, 30, 17, 's', fit_text(title, width - left - 8, 17), "font-weight=\"bold\"");
  svg += text("subtitle", left, 54, 12, 's', fit_text(
              "\u03bb from the median p; " + (g.test.empty() ? "" : g.test + " test, ") + permutations_text(g),
              width - left - 8, 12),
              "fill=\"#444\"");
  svg += y_axis(f, "Observed \u2212log10 p");
  svg += x_axis(f, "Expected \u2212log10 p");
  svg += null_band(f, n);

  const double diagonal = std::min(x.hi, y.hi);
  svg += "<line class=\"diagonal\" x1=\"" + num(f.px(0)) + "\" y1=\"" + num(f.py(0)) + "\" x2=\"" + num(f.px(diagonal)) +
         "\" y2=\"" + num(f.py(diagonal)) + "\" stroke=\"#999\" stroke-width=\"1.2\"/>\n";

  svg += "<g class=\"thinned\">\n" + t.thinned.path("band", point_colour, dot) + "</g>\n";
  svg += "<g class=\"points\">\n" + qq_points(g, f, order, t.single) + "</g>\n";

  svg += legend.draw(16, legend_top, width - 32);
  if (notes) svg += thinning_note(n, t, o, legend_top + Legend::row_height * legend_rows);
  svg += "</svg>\n";
  return svg;
}

}  // namespace qt::plot
