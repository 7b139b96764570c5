// A finished run folder: the map and the output file's name from
// "parameters", the p-values from the result report appended to the output
// file, marker names from an optional "markers.tsv".
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "driver/input.h"
#include "plotdata.h"
#include "support/state.h"
#include "tables.h"

namespace qt::plot {
namespace {

const char* const report_header = "\n\nThe pvalues of the tests\n\n";

std::string slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) refuse("cannot read " + file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The report: nmarker lines "%dth marker  %f", then "Overall     %f".
void read_report(const std::string& file, Series& s) {
  const std::string text = slurp(file);
  const std::size_t at = text.rfind(report_header);
  if (at == std::string::npos)
    refuse(file + " has no result report (\"The pvalues of the tests\"): the run did not finish, or "
                  "its analysis type was not 2");
  std::istringstream lines(text.substr(at + std::string(report_header).size()));
  std::string line;
  for (Point& pt : s.points) {
    int m = 0;
    double p = 0;
    char tail = 0;
    if (!std::getline(lines, line) || std::sscanf(line.c_str(), "%dth marker  %lf %c", &m, &p, &tail) != 2 ||
        m != pt.marker)
      refuse(file + ": expected the report line \"" + std::to_string(pt.marker) + "th marker  <p-value>\", found " +
             (lines ? "\"" + line + "\"" : std::string("the end of the file")));
    pt.p = p;
  }
  char tail = 0;
  if (!std::getline(lines, line) || std::sscanf(line.c_str(), "Overall     %lf %c", &s.overall, &tail) != 1)
    refuse(file + ": expected the report line \"Overall     <p-value>\", found " +
           (lines ? "\"" + line + "\"" : std::string("the end of the file")));
}

void read_marker_names(const std::string& file, Series& s) {
  const Table t = read_table(file, {"index", "id", "chrom", "pos", "alleles"});
  if (t.rows.size() != s.points.size()) {
    warn(file + " lists " + std::to_string(t.rows.size()) + " markers, the run has " +
         std::to_string(s.points.size()) + "; drawing without marker names");
    return;
  }
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    const int index = table_int(t, r, 0);
    if (index != static_cast<int>(r) + 1)
      refuse(file + ":" + std::to_string(r + 2) + ": expected marker index " + std::to_string(r + 1) +
             ", found " + t.rows[r][0]);
    s.points[r].id = t.rows[r][1];
    if (r == 0) s.chrom = t.rows[r][2];
    if (t.rows[r][2] != s.chrom) s.chrom.clear();  // more than one chromosome: name none
  }
}

}  // namespace

PlotData read_run_folder(const std::string& folder) {
  namespace fs = std::filesystem;
  const fs::path dir(folder);
  if (!fs::is_regular_file(dir / "parameters")) refuse(folder + " holds no \"parameters\" file");
  read_parameters((dir / "parameters").string());
  Series s;
  s.name = fs::weakly_canonical(fs::absolute(dir)).filename().string();  // "." and "run/" name the folder too
  for (int m = 1; m <= nmarker; ++m) s.points.push_back(Point{m, "", mdist[m] / 10.0, 1});  // mdist is bp / 1e5
  read_report((dir / output).string(), s);
  if (fs::exists(dir / "markers.tsv")) read_marker_names((dir / "markers.tsv").string(), s);
  PlotData data;
  data.permutations = permu;
  char overall[32];
  std::snprintf(overall, sizeof overall, "%f", s.overall);
  data.title = "Haplotype sharing test of " + s.name + ": overall p-value " + overall;
  data.series.push_back(std::move(s));
  return data;
}

void refuse(const std::string& message) {
  std::fprintf(stderr, "qtshare-plot: %s\n", message.c_str());
  std::exit(1);
}

void warn(const std::string& message) { std::fprintf(stderr, "qtshare-plot: warning: %s\n", message.c_str()); }

}  // namespace qt::plot
