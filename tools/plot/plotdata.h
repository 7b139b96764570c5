// What qtshare-plot draws: the per-SNP p-values of one window along its map
// (the regional plot), or of a whole genome as collected into snps.tsv and
// windows.tsv (the Manhattan and QQ plots).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qt::plot {

// One window's markers, from a finished run folder or from the collected tables.
struct Point {
  int marker = 0;     // 1-based marker number within the window
  std::string id;     // marker name, empty when unknown
  double mb = 0;      // position in Mb
  double p = 1;       // per-marker p-value; a p of 0 is drawn at 1 / permutations
  bool below = false; // true p below 1 / permutations (no permutation reached the statistic)
  double se = 0;      // permutation standard error sqrt(p(1-p)/permutations)
  bool tested = true; // false for a marker a run with --core-markers did not test (p NA)
};

struct Region {
  std::string name;        // the run folder or the window
  std::string chrom;       // empty when unknown
  double overall = 1;      // the window's overall p-value (its largest statistic)
  bool overall_below = false;
  double overall_se = 0;   // its permutation standard error
  long permutations = 0;   // permutations done
  std::string test;        // "one-sided" or "two-sided"
  std::vector<Point> points;
  // The window's core, markers core_first..core_last; the others are flanks,
  // analysed for context and reported by the neighbouring windows. 0: no flanks known.
  int core_first = 0, core_last = 0;
};

// The collected per-SNP table, column by column.
struct Genome {
  std::string file;
  std::vector<std::string> chroms;  // distinct chromosome names, in the order drawn
  std::vector<int> chrom;           // index into chroms
  std::vector<std::int64_t> pos;    // bp
  std::vector<std::string> id;
  std::vector<int> window;          // index into windows
  std::vector<std::string> windows; // distinct window names, in order of appearance
  std::vector<double> p, se;
  std::vector<char> below;          // p_bound "<"
  std::vector<long> permutations;
  std::vector<long> line;           // the row's line in the file
  std::vector<int> test_of;         // index into tests
  std::vector<std::string> tests;   // distinct TEST values, in order of appearance
  std::string test;                 // one-sided, two-sided, or both named when the rows differ
  std::size_t size() const { return p.size(); }
};

struct WindowRow {
  std::string window, chrom;
  double overall_p = 1;
  bool overall_below = false;
  double overall_se = 0;
  long permutations = 0;
  std::string test;
  double min_p = 1;  // the smallest p among the window's SNPs
  bool min_below = false;
  long line = 0;     // in the windows table
};

// Reads a finished run folder: "parameters", the result report at the end
// of its output file, an optional "markers.tsv" and "qtshare.log".
Region read_run_folder(const std::string& folder);

// Reads PREFIX.snps.tsv; chromosomes are put in natural order (1, 2, ..., 22,
// X, Y, XY, MT, then the others by name).
Genome read_snps(const std::string& file);
std::vector<WindowRow> read_windows(const std::string& file);

// Refuses a windows table that was not collected with the SNP table: a
// window the SNP table names without its row, or a SNP row whose chromosome,
// permutations or test are not its window's.  (A SNP table cut down to some
// windows, or to its small p-values, agrees with the whole windows table.)
void check_tables_agree(const Genome& g, const std::vector<WindowRow>& windows, const std::string& windows_file);

// One window of the collected tables as a regional picture; "w030", as the
// window's folder is named, finds window 30.
Region region_of(const Genome& g, const std::vector<WindowRow>& windows, const std::string& window);

// The window with the smallest overall p-value; of tied windows, the one
// with the smallest SNP p-value, then the first. Null for an empty table.
const WindowRow* top_window(const std::vector<WindowRow>& windows);

// "window 30" for a window named 30 or w030 (the title on every route), the
// name itself otherwise.
std::string window_title(const std::string& name);
std::string window_number(const std::string& name);

[[noreturn]] void refuse(const std::string& message);
void warn(const std::string& message);

}  // namespace qt::plot
