// The collected tables of a genome-wide study: PREFIX.snps.tsv (one row per
// SNP, each reported by exactly one window) and PREFIX.windows.tsv.
#include <algorithm>
#include <cctype>
#include <numeric>
#include <tuple>
#include <unordered_map>

#include "plotdata.h"
#include "support/message.h"
#include "tables.h"

namespace qt::plot {
namespace {

// Sorting key of a chromosome name: numbered ones first by number, then X,
// Y, XY, MT, then any other name.
std::tuple<int, long, std::string> chrom_key(const std::string& name) {
  // The prefix "chr" is dropped in any case, but only when something follows it. The full name
  // closes the key, so "2" and "chr2" have the same number yet remain distinct and in a fixed
  // order.
  std::string s = name;
  if (s.size() > 3 && (s[0] == 'c' || s[0] == 'C') && (s[1] == 'h' || s[1] == 'H') && (s[2] == 'r' || s[2] == 'R'))
    s = s.substr(3);
  // Fewer than 10 digits always fit a long, even one of 32 bits, so std::stol cannot overflow; a
  // longer number sorts among the other names. As numbers, chr2 comes before chr10.
  if (!s.empty() && s.size() < 10 && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); }))
    return {0, std::stol(s), name};
  std::string upper;
  for (unsigned char c : s) upper += static_cast<char>(std::toupper(c));
  const char* const named[] = {"X", "Y", "XY", "MT"};
  for (int k = 0; k < 4; ++k)
    if (upper == named[k] || (k == 3 && upper == "M")) return {1, k, name};
  return {2, 0, name};
}

// True for "<", when the p-value beside it is an upper bound and not an estimate.
bool bound(const TableReader& t, std::size_t column) {
  const std::string_view f = t.field(column);
  if (f != "<" && f != "=") t.bad(column, "\"<\" or \"=\"");
  return f == "<";
}

// The standard error of a proportion, sqrt(p(1 - p) / n), is largest at p = 0.5 and n = 1, where
// it is 0.5.
double standard_error(const TableReader& t, std::size_t column) {
  const double se = t.real(column);
  if (se < 0 || se > 0.5) t.bad(column, "a standard error from 0 to 0.5");
  return se;
}

// Each SNP once, as collect writes the table: a row repeated (a table
// appended to another) would be drawn and counted twice.  Rows are sorted by
// a hash of (chromosome, position, ID), then by the key itself; of several
// repeats the one on the earliest line is named.
void refuse_repeated_snps(const Genome& g) {
  std::vector<std::pair<std::size_t, std::size_t>> keyed(g.size());
  for (std::size_t i = 0; i < g.size(); ++i) {
    std::size_t h = std::hash<std::string>{}(g.id[i]);
    // Position and chromosome are mixed into the hash of the ID. Two different SNPs with one hash
    // cost only time, since the fields themselves are compared before rows count as equal.
    h ^= std::hash<std::int64_t>{}(g.pos[i]) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= std::hash<int>{}(g.chrom[i]) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    keyed[i] = {h, i};
  }
  const auto same = [&](std::size_t i, std::size_t j) {
    return g.chrom[i] == g.chrom[j] && g.pos[i] == g.pos[j] && g.id[i] == g.id[j];
  };
  std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    const std::size_t i = a.second, j = b.second;
    // Needed when different SNPs share a hash: ordered by row alone they could stand as A, B, A,
    // and the repeat of A would not be next to its first row.
    if (!same(i, j)) return std::tie(g.chrom[i], g.pos[i], g.id[i]) < std::tie(g.chrom[j], g.pos[j], g.id[j]);
    return i < j;
  });
  // Equal rows now stand together, in file order.
  std::size_t first = 0, again = g.size();
  for (std::size_t k = 1; k < keyed.size(); ++k) {
    const std::size_t i = keyed[k - 1].second, j = keyed[k].second;
    // Only the first two rows of a run of equals are considered: for equal rows 4, 9 and 12 the
    // pair 4, 9 counts, and 9, 12 is skipped because row 4 equals row 9 too. Over all SNPs the
    // smallest second row wins.
    if (same(i, j) && !(k >= 2 && same(keyed[k - 2].second, i)) && j < again) first = i, again = j;
  }
  if (again == g.size()) return;
  refuse(expected_at(g.file, g.line[again], "each SNP once (one row per SNP, as collect writes the table)",
                     quoted(g.id[again]) + " on chromosome " + quoted(g.chroms[static_cast<std::size_t>(g.chrom[again])]) +
                         " at " + std::to_string(g.pos[again]) + " again, first on line " + std::to_string(g.line[first])));
}

}  // namespace

// Fills parallel columns, one entry per row, with chromosomes, windows and tests stored as indices
// into lists of names. The enumerators stand in the order of the header names given to the reader,
// and the two must be changed together.
Genome read_snps(const std::string& file) {
  enum { chrom, pos, id, window, p, p_bound, p_se, permutations, test };
  TableReader t(file, {"CHR", "BP", "SNP", "WINDOW", "P", "P_BOUND", "SE", "PERMUTATIONS", "TEST"});
  Genome g;
  g.file = file;
  std::unordered_map<std::string, int> chroms, windows;
  std::vector<std::string> first_seen;
  std::string last_chrom, last_window, tests;
  int chrom_at = -1, window_at = -1;
  while (t.next()) {
    // A row with the chromosome of the row before skips the map. The test for a negative index
    // sends the first row through as well when its name is empty; it would otherwise match the
    // empty last_chrom and escape the check below.
    if (chrom_at < 0 || t.field(chrom) != last_chrom) {
      last_chrom = t.text(chrom);
      if (last_chrom.empty()) t.bad(chrom, "a chromosome name");
      // try_emplace keeps the index of a known name and gives a new one the next number, so an
      // index equal to the list's size marks a name still to be added.
      chrom_at = chroms.try_emplace(last_chrom, static_cast<int>(first_seen.size())).first->second;
      if (chrom_at == static_cast<int>(first_seen.size())) first_seen.push_back(last_chrom);
    }
    if (window_at < 0 || t.field(window) != last_window) {
      last_window = t.text(window);
      window_at = windows.try_emplace(last_window, static_cast<int>(g.windows.size())).first->second;
      if (window_at == static_cast<int>(g.windows.size())) g.windows.push_back(last_window);
    }
    g.chrom.push_back(chrom_at);
    g.pos.push_back(t.whole(pos, 0, 4'000'000'000'000LL));
    g.id.push_back(t.text(id));
    g.window.push_back(window_at);
    const long n = static_cast<long>(t.whole(permutations, 1, 1'000'000'000'000LL));
    double value = t.p_value(p);
    bool below = bound(t, p_bound);
    // A P of 0 with 1000 permutations is stored as below 0.001. n is at least 1 here, so the
    // division is sound.
    if (value == 0) {  // a bare 0 means what "<" says
      value = 1.0 / static_cast<double>(n);
      below = true;
    }
    g.p.push_back(value);
    g.below.push_back(below);
    g.se.push_back(standard_error(t, p_se));
    g.permutations.push_back(n);
    g.line.push_back(t.line());
    const auto known = std::find(g.tests.begin(), g.tests.end(), t.field(test));
    // For a new test the search ends at the list's size, which is the index the test gets when it
    // is appended. The index is taken first because appending may invalidate the iterator.
    g.test_of.push_back(static_cast<int>(known - g.tests.begin()));
    if (known == g.tests.end()) g.tests.push_back(t.text(test));
    if (tests.find(t.field(test)) == std::string::npos) tests += (tests.empty() ? "" : " and ") + t.text(test);
  }
  if (g.p.empty()) refuse(file + ": no SNP rows after the header row");
  g.test = tests;

  // Chromosomes in natural order; each row's index follows.
  std::vector<int> order(first_seen.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int a, int b) { return chrom_key(first_seen[a]) < chrom_key(first_seen[b]); });
  // rank is the inverse of order. If X, 2 and 10 were seen in that order, order is 1, 2, 0 and
  // rank is 2, 0, 1, so rows on X change from index 0 to 2.
  std::vector<int> rank(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    rank[order[k]] = static_cast<int>(k);
    g.chroms.push_back(first_seen[order[k]]);
  }
  for (int& c : g.chrom) c = rank[c];
  // Must follow the renumbering, because its message looks up the chromosome's name in g.chroms by
  // the row's new index.
  refuse_repeated_snps(g);
  return g;
}

// Keeps the rows in table order, which later settles ties for the top window. The overall and the
// smallest SNP p-value both have a 0 replaced by a bound of one over the row's permutations.
std::vector<WindowRow> read_windows(const std::string& file) {
  enum { window, chrom, overall_p, overall_bound, overall_se, permutations, test, min_p, min_p_bound };
  TableReader t(file, {"WINDOW", "CHR", "P", "P_BOUND", "SE", "PERMUTATIONS", "TEST", "MIN_P", "MIN_P_BOUND"});
  std::vector<WindowRow> rows;
  std::unordered_map<std::string, long> first_line;
  while (t.next()) {
    WindowRow w;
    w.window = t.text(window);
    w.line = t.line();
    // Counted twice, a window would lower the genome-wide line.
    const auto [seen, fresh] = first_line.emplace(w.window, w.line);
    if (!fresh)
      refuse(expected_at(file, w.line, "each window once", "window " + quoted(w.window) + " again, first on line " +
                                                                std::to_string(seen->second)));
    w.chrom = t.text(chrom);
    w.permutations = static_cast<long>(t.whole(permutations, 1, 1'000'000'000'000LL));
    w.overall_p = t.p_value(overall_p);
    w.overall_below = bound(t, overall_bound);
    if (w.overall_p == 0) {
      w.overall_p = 1.0 / static_cast<double>(w.permutations);
      w.overall_below = true;
    }
    w.overall_se = standard_error(t, overall_se);
    w.min_p = t.p_value(min_p);
    w.min_below = bound(t, min_p_bound);
    if (w.min_p == 0) {
      w.min_p = 1.0 / static_cast<double>(w.permutations);
      w.min_below = true;
    }
    w.test = t.text(test);
    rows.push_back(std::move(w));
  }
  if (rows.empty()) refuse(file + ": no window rows after the header row");
  return rows;
}

// Every window named by a SNP row needs a row in the windows table, but a windows row without SNPs
// passes. The two tables are then compared row by row.
void check_tables_agree(const Genome& g, const std::vector<WindowRow>& windows, const std::string& windows_file) {
  std::unordered_map<std::string, const WindowRow*> row_of;
  // The map points into the caller's vector, which stays unchanged during the check.
  for (const WindowRow& w : windows) row_of.emplace(w.window, &w);
  std::vector<const WindowRow*> of_window(g.windows.size(), nullptr);
  for (std::size_t k = 0; k < g.windows.size(); ++k) {
    const auto it = row_of.find(g.windows[k]);
    if (it == row_of.end()) {
      // This search always finds a row, since a name enters g.windows only along with a SNP row
      // that uses it.
      const std::size_t first = static_cast<std::size_t>(std::find(g.window.begin(), g.window.end(), k) - g.window.begin());
      refuse(windows_file + ": expected a row for every window of " + g.file + ", found none for window " +
             quoted(g.windows[k]) + " (line " + std::to_string(g.line[first]) + " of " + g.file +
             "): the windows table was not collected with the SNP table; give the one that was (--windows)");
    }
    of_window[k] = it->second;
  }
  const auto described = [](const std::string& chrom, long permutations, const std::string& test) {
    return "chromosome " + quoted(chrom) + ", " + std::to_string(permutations) + " permutations, test " + quoted(test);
  };
  for (std::size_t i = 0; i < g.size(); ++i) {
    const WindowRow& w = *of_window[static_cast<std::size_t>(g.window[i])];
    const std::string& chrom = g.chroms[static_cast<std::size_t>(g.chrom[i])];
    const std::string& test = g.tests[static_cast<std::size_t>(g.test_of[i])];
    // Names are compared as written, so "chr1" and "1" disagree. As each row must match its
    // window's single chromosome, a window that passes cannot span two.
    if (chrom != w.chrom || g.permutations[i] != w.permutations || test != w.test)
      refuse(expected_at(g.file, g.line[i],
                         "window " + quoted(w.window) + " as " + windows_file + ":" + std::to_string(w.line) +
                             " has it (" + described(w.chrom, w.permutations, w.test) + ")",
                         described(chrom, g.permutations[i], test) +
                             ": the windows table was not collected with the SNP table; give the one that was (--windows)"));
  }
}

std::string window_number(const std::string& name) {
  // "w030", as the window's folder is named, is window 30.
  std::string s = name;
  // Only a "w" followed by nothing but digits is shortened. "w000" becomes "0" because the last
  // digit is kept, while "west", "w" and a bare "030" stay as they are.
  if (s.size() > 1 && (s[0] == 'w' || s[0] == 'W') &&
      std::all_of(s.begin() + 1, s.end(), [](unsigned char c) { return std::isdigit(c); })) {
    s.erase(0, 1);
    while (s.size() > 1 && s[0] == '0') s.erase(0, 1);
  }
  return s;
}

// "w030" and "30" both give "window 30"; a name that is not a number is shown unchanged.
std::string window_title(const std::string& name) {
  const std::string n = window_number(name);
  const bool numbered = !n.empty() && std::all_of(n.begin(), n.end(), [](unsigned char c) { return std::isdigit(c); });
  return numbered ? "window " + n : name;
}

const WindowRow* top_window(const std::vector<WindowRow>& windows) {
  const WindowRow* best = nullptr;
  // Key: the overall p (a bound before an equal printed value), then the
  // smallest SNP p likewise, then the table's order.
  const auto key = [](const WindowRow& w) { return std::make_tuple(w.overall_p, !w.overall_below, w.min_p, !w.min_below); };
  for (const WindowRow& w : windows)
    if (best == nullptr || key(w) < key(*best)) best = &w;
  return best;
}

Region region_of(const Genome& g, const std::vector<WindowRow>& windows, const std::string& asked) {
  Region r;
  const auto named = [&](const std::string& name) {
    return std::find_if(windows.begin(), windows.end(), [&](const WindowRow& row) { return row.window == name; });
  };
  std::string window = asked;
  // The name is tried as asked first, so a window really called "top" wins over the keyword. Only
  // then is "top" resolved, and last "w030" is tried as "30".
  if (asked == "top" && named(asked) == windows.end() && !windows.empty()) window = top_window(windows)->window;
  if (named(window) == windows.end()) window = window_number(asked);
  r.name = window;
  const auto w = named(window);
  if (w == windows.end()) refuse("window " + quoted(asked) + " is not in the windows table");
  r.chrom = w->chrom;
  r.overall = w->overall_p;
  r.overall_below = w->overall_below;
  r.overall_se = w->overall_se;
  r.permutations = w->permutations;
  r.test = w->test;
  const auto at = std::find(g.windows.begin(), g.windows.end(), window);
  // A window can have a row in the windows table and still no SNP, which check_tables_agree lets
  // through.
  if (at == g.windows.end()) refuse("window " + quoted(asked) + " has no SNP in " + g.file);
  const int k = static_cast<int>(at - g.windows.begin());
  for (std::size_t i = 0; i < g.size(); ++i)
    if (g.window[i] == k)
      r.points.push_back(Point{static_cast<int>(r.points.size()) + 1, g.id[i], static_cast<double>(g.pos[i]) / 1e6,
                               g.p[i], static_cast<bool>(g.below[i]), g.se[i]});
  // Points go by position in megabases (25,500,000 is 25.5), and SNPs at the same position keep
  // their table order. The marker numbers given above follow the table, so they are assigned anew
  // from 1 after the sort.
  std::stable_sort(r.points.begin(), r.points.end(), [](const Point& a, const Point& b) { return a.mb < b.mb; });
  for (std::size_t m = 0; m < r.points.size(); ++m) r.points[m].marker = static_cast<int>(m) + 1;
  return r;
}

}  // namespace qt::plot
