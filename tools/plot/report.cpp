/*
 * Builds the whole study report as one HTML string, with its styles, script and SVG figures
 * inline. render_report takes the genome and windows already in memory, ranks windows and SNPs by
 * p, and goes back to the two table files for columns that only the report's tables show. Those
 * extra columns are matched by row number alone, so both files must have the same rows in the same
 * order as the data in memory. Without windows, the regional figure and the windows table are left
 * out and the threshold counts the windows named by the genome.
 */
#include "report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <tuple>

#include "region.h"
#include "svgkit.h"
#include "tables.h"

namespace qt::plot {
namespace {

const char* const style =
    "body{font-family:'DejaVu Sans',Arial,sans-serif;margin:24px auto;max-width:1240px;color:#222;line-height:1.4}"
    "h1{font-size:22px}h2{font-size:18px;margin-top:32px;border-bottom:1px solid #ccc}"
    "table{border-collapse:collapse;font-size:13px}th,td{padding:3px 8px;border-bottom:1px solid #e4e4e4;"
    "text-align:left}td.n{text-align:right;font-variant-numeric:tabular-nums}"
    "table.sortable th{cursor:pointer;background:#f4f6f8}table.sortable th[aria-sort]::after{content:' \\2195'}"
    "figure{margin:16px 0}figure svg{max-width:100%;height:auto}figcaption{font-size:13px;color:#444}"
    "pre{background:#f7f7f7;padding:8px;font-size:12px;white-space:pre-wrap}.warn{color:#c0392b}";

// Clicking a header sorts the rows by that column: by the number in each
// cell's data-value where there is one, else by its text.
const char* const script =
    "document.querySelectorAll('table.sortable').forEach(function(table){"
    "var body=table.tBodies[0];"
    "table.querySelectorAll('th').forEach(function(th,col){"
    "th.setAttribute('aria-sort','none');"
    "th.addEventListener('click',function(){"
    "var up=th.getAttribute('aria-sort')!=='ascending';"
    "table.querySelectorAll('th').forEach(function(o){o.setAttribute('aria-sort','none');});"
    "th.setAttribute('aria-sort',up?'ascending':'descending');"
    "var rows=Array.prototype.slice.call(body.rows);"
    "rows.sort(function(a,b){var x=a.cells[col],y=b.cells[col];"
    "var u=x.getAttribute('data-value'),v=y.getAttribute('data-value');"
    "var d=(u!==null&&v!==null)?parseFloat(u)-parseFloat(v):x.textContent.localeCompare(y.textContent);"
    "return up?d:-d;});"
    "rows.forEach(function(r){body.appendChild(r);});});});"
    "table.setAttribute('data-sortable','ready');});";

// Takes plain text; markup passed in would show as text.
std::string cell(const std::string& text) { return "<td>" + escape(text) + "</td>"; }

// A log as preformatted text: its line ends and tabs kept, the rest escaped.
std::string escape_lines(const std::string& text) {
  // Text gathers in piece and is escaped at each line end or tab; a tab is written as two spaces.
  std::string out, piece;
  for (const char c : text) {
    if (c == '\n' || c == '\t') {
      out += escape(piece) + (c == '\n' ? "\n" : "  ");
      piece.clear();
    } else {
      piece += c;
    }
  }
  // What follows the last line end or tab is still in piece.
  return out + escape(piece);
}

// A number: sorted by its value; NA sorts as text would not, so it gets none.
std::string number(const std::string& text) {
  double v = 0;
  // Reading a leading number is enough here. A cell without data-value makes the script compare
  // that pair by text.
  const bool is_number = !text.empty() && text != "NA" && std::sscanf(text.c_str(), "%lf", &v) == 1;
  return std::string("<td class=\"n\"") + (is_number ? " data-value=\"" + escape(text) + "\"" : "") + ">" +
         escape(text) + "</td>";
}

// A bound sorts by its limit: "< 0.001" carries the data-value 0.001. The "&lt;" is already markup
// and so stays outside escape.
std::string p_cell(double p, bool below) {
  return "<td class=\"n\" data-value=\"" + fmt("%.6g", p) + "\">" + (below ? "&lt; " : "") +
         escape(fmt("%.6g", p)) + "</td>";
}

std::string inline_svg(const std::string& svg) {
  // Anything before the svg tag, such as an XML declaration, has no place inside an HTML body.
  const std::size_t at = svg.find("<svg");
  return at == std::string::npos ? svg : svg.substr(at);
}

// Only the caption is escaped: id and svg go in as they are, so they have to be ready for HTML.
std::string figure(const std::string& id, const std::string& svg, const std::string& caption) {
  return "<figure id=\"" + id + "\">\n" + inline_svg(svg) + "<figcaption>" + escape(caption) + "</figcaption>\n</figure>\n";
}

// The collect log's own lines, and the import's log that it carries.
void split_log(const std::string& log, std::string& collected, std::string& import) {
  // The leading newline lets the heading match only at the start of a line, and not on the log's
  // first line.
  const std::size_t at = log.find("\n# the import, from ");
  // The + 1 keeps the newline that ends the last collected line.
  collected = log.substr(0, at == std::string::npos ? log.size() : at + 1);
  if (at == std::string::npos) return;
  // Searching from at + 1 finds the end of the heading itself, which is dropped: "a\n# the import,
  // from X\nb" gives "a\n" and "b".
  const std::size_t body = log.find('\n', at + 1);
  import = body == std::string::npos ? "" : log.substr(body + 1);
}

// Kept as the file's text, so that NA stays distinct from a number and values are shown as
// written.
struct WindowDetails {
  std::string first_bp, last_bp, markers, min_p, min_p_snp, haplotypes, founder_chromosomes, phase_confident,
      phase_warning;
};

std::vector<WindowDetails> read_window_details(const std::string& file) {
  // These values index the column list given to the reader, so the two must keep the same order.
  enum { first_bp, last_bp, markers, min_p, min_p_snp, haplotypes, founders, confident, warning };
  TableReader t(file, {"FIRST_BP", "LAST_BP", "MARKERS", "MIN_P", "MIN_P_SNP", "HAPLOTYPES", "FOUNDER_CHROMOSOMES",
                       "PHASE_CONFIDENT", "PHASE_WARNING"});
  // One entry for each row in file order, which lets the caller use a window's index here too.
  std::vector<WindowDetails> rows;
  while (t.next())
    rows.push_back({t.text(first_bp), t.text(last_bp), t.text(markers), t.text(min_p), t.text(min_p_snp),
                    t.text(haplotypes), t.text(founders), t.text(confident), t.text(warning)});
  return rows;
}

struct SnpDetails {
  std::string a1, a2, a1_freq, stat, direction, nfam;
};

// The allele and statistic columns of the rows wanted (0-based, increasing).
std::vector<SnpDetails> read_snp_details(const std::string& file, const std::vector<std::size_t>& wanted) {
  enum { a1, a2, a1_freq, stat, direction, nfam };
  TableReader t(file, {"A1", "A2", "A1_FREQ", "STAT", "DIRECTION", "NFAM"});
  std::vector<SnpDetails> out;
  std::size_t row = 0, next = 0;
  // Stops once the last wanted row is found, so the rest of a long SNP file is not read.
  while (next < wanted.size() && t.next()) {
    // row counts skipped rows too. For wanted rows 2 and 5, rows 0 and 1 are passed over, 2 is
    // taken, and reading ends after 5. A repeated entry in wanted would never match again.
    if (row++ != wanted[next]) continue;
    out.push_back({t.text(a1), t.text(a2), t.text(a1_freq), t.text(stat), t.text(direction), t.text(nfam)});
    ++next;
  }
  return out;
}

}  // namespace

// The genome and windows pointers must not be null; a study without windows passes an empty
// vector.
std::string render_report(const ReportInput& in) {
  const Genome& g = *in.genome;
  const std::vector<WindowRow>& windows = *in.windows;
  const std::size_t n = g.size();
  const double count = static_cast<double>(windows.empty() ? g.windows.size() : windows.size());
  // Each window counts as one test: 2,000 windows give 0.05 / 2000 = 0.000025.
  const double genome_p = 0.05 / count;
  std::string collected, import;
  split_log(in.collect_log, collected, import);

  // Windows by overall p (a bound before an equal printed value), then by
  // their smallest SNP p, as --window top takes them.
  std::vector<std::size_t> by_p(windows.size());
  std::iota(by_p.begin(), by_p.end(), 0);
  // false sorts before true, so negating the below flags puts a bound ahead of an equal printed
  // value. The index comes last and settles full ties by file order.
  const auto key = [&](std::size_t k) {
    const WindowRow& w = windows[k];
    return std::make_tuple(w.overall_p, !w.overall_below, w.min_p, !w.min_below, k);
  };
  std::stable_sort(by_p.begin(), by_p.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  // A bound equal to the threshold counts, as the p-value itself lies under it; a printed p has to
  // be strictly smaller.
  std::size_t significant = 0;
  for (const WindowRow& w : windows)
    if (w.overall_p < genome_p || (w.overall_below && w.overall_p <= genome_p)) ++significant;

  std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                     escape("Haplotype sharing study: " + in.snps_file) + "</title>\n<style>" + style +
                     "</style>\n</head>\n<body>\n";
  html += "<h1>Haplotype sharing study</h1>\n<p>From <code>" + escape(in.snps_file) + "</code>" +
          (in.windows_file.empty() ? "" : " and <code>" + escape(in.windows_file) + "</code>") +
          ", by qtshare-plot report.</p>\n";

  // Settings and test.
  html += "<section id=\"settings\">\n<h2>Settings and test</h2>\n<table class=\"facts\">\n";
  // Appends to html directly, so it may be called only while the facts table is open.
  const auto fact = [&](const std::string& what, const std::string& value) {
    html += "<tr><th>" + escape(what) + "</th><td>" + escape(value) + "</td></tr>\n";
  };
  fact("SNPs", thousands(n));
  fact("windows", thousands(static_cast<std::size_t>(count)));
  fact("chromosomes", std::to_string(g.chroms.size()));
  fact("test", g.test);
  fact("permutations", permutations_text(g));
  fact("genome-wide threshold", "0.05 / " + thousands(static_cast<std::size_t>(count)) + " windows = " +
                                    fmt("%.6g", genome_p) + " (Bonferroni over the windows' overall p)");
  if (!windows.empty()) fact("windows below it", std::to_string(significant));
  fact("genomic inflation \u03bb", fmt("%.3f", genomic_lambda(g.p)));
  html += "</table>\n";
  if (!collected.empty()) html += "<pre id=\"collect-log\">" + escape_lines(collected) + "</pre>\n";
  html += "</section>\n";

  // The figures.
  html += "<section id=\"figures\">\n<h2>Figures</h2>\n";
  html += figure("manhattan", render_manhattan(g, windows, in.options),
                 "Manhattan plot: each SNP's permutation p-value along the genome.");
  html += figure("qq", render_qq(g, in.options), "QQ plot: observed against expected p-values, with the 95% band.");
  if (!windows.empty()) {
    // The same ranking feeds the table below, so this figure shows the window of that table's
    // first row.
    const WindowRow& top = windows[by_p.front()];
    html += figure("top-window", render_region(region_of(g, windows, top.window)),
                   "Regional plot of window " + top.window + ", the smallest overall p (ties: the smallest SNP p).");
  }
  html += "</section>\n";

  // The top windows, with the runs' diagnostics.
  std::vector<WindowDetails> details;
  // Read once for two uses: the top windows here and the phase diagnostics near the end.
  if (!windows.empty()) details = read_window_details(in.windows_file);
  if (!windows.empty()) {
    html += "<section id=\"top-windows\">\n<h2>Top windows</h2>\n<p>The " +
            std::to_string(std::min(in.top_windows, windows.size())) + " windows with the smallest overall p of " +
            thousands(windows.size()) + "; click a column to sort.</p>\n";
    html += "<table class=\"sortable\" id=\"windows-table\">\n<thead><tr><th>window</th><th>CHR</th><th>first bp</th>"
            "<th>last bp</th><th>markers</th><th>overall P</th><th>SE</th><th>permutations</th><th>min P</th>"
            "<th>its SNP</th><th>haplotypes</th><th>phase confident</th><th>phase warning</th></tr></thead>\n<tbody>\n";
    for (std::size_t r = 0; r < by_p.size() && r < in.top_windows; ++r) {
      const WindowRow& w = windows[by_p[r]];
      // by_p holds indices into windows, and the same index has to mean the same row of the file.
      const WindowDetails& d = details[by_p[r]];
      html += "<tr>" + number(w.window) + cell(w.chrom) + number(d.first_bp) + number(d.last_bp) + number(d.markers) +
              p_cell(w.overall_p, w.overall_below) + number(fmt("%.3g", w.overall_se)) +
              number(std::to_string(w.permutations)) + p_cell(w.min_p, w.min_below) + cell(d.min_p_snp) +
              number(d.haplotypes) + number(d.phase_confident) + number(d.phase_warning) + "</tr>\n";
    }
    html += "</tbody>\n</table>\n</section>\n";
  }

  // The top SNPs.
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  const std::size_t shown = std::min(in.top_snps, n);
  // Only the first shown places are put in order, which spares sorting the whole genome for a
  // short table.
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(shown), order.end(),
                    [&](std::size_t a, std::size_t b) {
                      // partial_sort is not stable, so the index is compared last to keep equal
                      // SNPs in genome order.
                      return std::make_tuple(g.p[a], !g.below[a], a) < std::make_tuple(g.p[b], !g.below[b], b);
                    });
  order.resize(shown);
  // The table needs the SNPs by p, but the file is read once from top to bottom and needs them by
  // row, hence a second, sorted copy.
  std::vector<std::size_t> rows = order;
  std::sort(rows.begin(), rows.end());
  const std::vector<SnpDetails> snp_details = read_snp_details(in.snps_file, rows);
  html += "<section id=\"top-snps\">\n<h2>Top SNPs</h2>\n<p>The " + std::to_string(shown) +
          " SNPs with the smallest p of " + thousands(n) +
          "; each p is pointwise, to be read within a significant window.</p>\n";
  html += "<table class=\"sortable\" id=\"snps-table\">\n<thead><tr><th>CHR</th><th>BP</th><th>SNP</th><th>A1</th>"
          "<th>A2</th><th>A1 freq</th><th>STAT</th><th>direction</th><th>NFAM</th><th>P</th><th>SE</th>"
          "<th>window</th></tr></thead>\n<tbody>\n";
  for (const std::size_t i : order) {
    // The place of i in the sorted rows is its place in snp_details: with order 7, 2, 5 the rows
    // are 2, 5, 7, and SNP 7 finds entry 2.
    const SnpDetails& d = snp_details[static_cast<std::size_t>(std::lower_bound(rows.begin(), rows.end(), i) - rows.begin())];
    // g.chrom and g.window hold indices into the lists of names, not the names themselves.
    html += "<tr>" + cell(g.chroms[g.chrom[i]]) + number(std::to_string(g.pos[i])) + cell(g.id[i]) + cell(d.a1) +
            cell(d.a2) + number(d.a1_freq) + number(d.stat) + cell(d.direction) + number(d.nfam) +
            p_cell(g.p[i], g.below[i]) + number(fmt("%.3g", g.se[i])) + number(g.windows[g.window[i]]) + "</tr>\n";
  }
  html += "</tbody>\n</table>\n</section>\n";

  // Diagnostics: what the runs' logs say about their estimation and phase.
  html += "<section id=\"diagnostics\">\n<h2>Diagnostics</h2>\n";
  std::size_t warned = 0, known = 0;
  std::string warned_list;
  // Starts at the largest value a share can have, so the first known window can only keep or lower
  // it.
  double least = 1;
  for (std::size_t k = 0; k < details.size(); ++k) {
    // NA marks a window without phase figures; counted, it would be read as 0 and become the least
    // share.
    if (details[k].phase_confident != "NA") {
      ++known;
      least = std::min(least, std::strtod(details[k].phase_confident.c_str(), nullptr));
    }
    if (details[k].phase_warning == "1") {
      // Windows past the twentieth are still counted but not listed, and the ellipsis below stands
      // for them.
      if (++warned <= 20) warned_list += (warned > 1 ? ", " : "") + windows[k].window;
    }
  }
  // Also taken when there are no windows, as details is then empty.
  if (known == 0) {
    html += "<p>The runs' logs give no diagnostics (qtshare ran without --marker-stats or --allele-test).</p>\n";
  } else {
    html += "<p>" + std::to_string(known) + " of " + std::to_string(details.size()) +
            " windows report their phase: the smallest share of families phased with posterior at least 0.9 is " +
            fmt("%.4f", least) + ".</p>\n";
    html += warned == 0 ? "<p>No window warned about phase.</p>\n"
                        : "<p class=\"warn\">" + plural(warned, "window", "windows") + " warned about phase: " +
                              escape(warned_list) + (warned > 20 ? ", \u2026" : "") + ".</p>\n";
  }
  html += "</section>\n";

  html += "<section id=\"import\">\n<h2>The import</h2>\n";
  // Empty when split_log found no import heading in the collect log.
  html += import.empty() ? "<p>No import log was collected with the tables.</p>\n"
                         : "<pre id=\"import-log\">" + escape_lines(import) + "</pre>\n";
  // The script stands at the end of the body because it looks for the sortable tables as soon as
  // it runs.
  html += "</section>\n<script>" + std::string(script) + "</script>\n</body>\n</html>\n";
  return html;
}

}  // namespace qt::plot
