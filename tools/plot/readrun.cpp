// A finished run folder: the map and the output file's name from
// "parameters", the p-values from the result report appended to the output
// file, marker names from an optional "markers.tsv".
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "driver/input.h"
#include "driver/report_format.h"
#include "driver/report_reader.h"
#include "driver/result_record.h"
#include "driver/runlog.h"
#include "plotdata.h"
#include "support/linereader.h"
#include "support/message.h"
#include "support/regular_file.h"
#include "support/run_parameters.h"
#include "tables.h"

namespace qt::plot {
namespace {

// The report appended to the output file: one p-value per marker and the
// overall one, each a number from 0 to 1.
void read_report(const std::string& file, Region& s) {
  const std::string text = read_whole_file(file);
  // qtshare ends its lines with \n alone; a file converted since (a text-mode
  // transfer, an editor, git's autocrlf) is no longer the run's.
  if (const std::size_t end = text.find('\n'); end != std::string::npos && end > 0 && text[end - 1] == '\r')
    refuse(expected_at(file, 1, "the line ends \\n that qtshare writes",
                       "CRLF (\\r\\n): the file was converted after the run (a text-mode transfer, an editor, git's "
                       "autocrlf); convert it back (dos2unix) or run qtshare in " +
                           std::filesystem::path(file).parent_path().string() + " again"));
  try {
    const Report report = parse_report(text, file, static_cast<int>(s.points.size()));
    for (std::size_t m = 0; m < s.points.size(); ++m) {
      s.points[m].tested = report.pvalues[m] != kUntested;
      s.points[m].p = s.points[m].tested ? std::strtod(report.pvalues[m].c_str(), nullptr) : 1;
    }
    s.overall = std::strtod(report.overall.c_str(), nullptr);
  } catch (const ReportError& e) {
    // A missing or cut report is a run that did not finish; a bad value is said as it is.
    const std::string what = e.what();
    const bool unfinished = what.ends_with("found none") || what.ends_with("found the end of the file");
    refuse(what + (unfinished ? ": the run did not finish, or its analysis type was not 2" : ""));
  }
}

void read_marker_names(const std::string& file, Region& s) {
  enum { index, id, chrom };
  TableReader t(file, {"index", "id", "chrom"});
  std::vector<std::string> ids, chroms;
  while (t.next()) {
    const long long expected = static_cast<long long>(ids.size()) + 1;
    if (t.whole(index, 1, 1'000'000'000) != expected) t.bad(index, "marker index " + std::to_string(expected));
    ids.push_back(t.text(id));
    chroms.push_back(t.text(chrom));
  }
  if (ids.size() != s.points.size()) {
    warn(file + " lists " + std::to_string(ids.size()) + " markers, the run has " + std::to_string(s.points.size()) +
         "; drawing without marker names");
    return;
  }
  s.chrom = chroms.empty() ? "" : chroms.front();
  for (std::size_t r = 0; r < ids.size(); ++r) {
    s.points[r].id = ids[r];
    if (chroms[r] != s.chrom) s.chrom.clear();  // more than one chromosome: name none
  }
}

// A window folder of an import: the manifest beside it gives the window's
// core among its markers. Silently nothing when there is no such row.
void read_core(const std::string& manifest, const std::string& folder, Region& s) {
  const std::vector<std::string> columns = {"folder", "first", "last", "core_first", "core_last"};
  {
    // A manifest without cores (an older import) draws no flanks.
    LineReader in(manifest);
    std::string line;
    std::vector<std::string> header;
    if (!in.next_line(line)) return;
    split_tabs(line, header);
    for (const std::string& c : columns)
      if (std::find(header.begin(), header.end(), c) == header.end()) return;
  }
  enum { name, first, last, core_first, core_last };
  TableReader t(manifest, columns);
  while (t.next()) {
    if (t.field(name) != folder) continue;
    const long long a = t.whole(first, 1, 1LL << 40), b = t.whole(last, a, 1LL << 40);
    const long long c = t.whole(core_first, a, b), d = t.whole(core_last, c, b);
    if (b - a + 1 != static_cast<long long>(s.points.size())) return;  // not this run's markers
    s.core_first = static_cast<int>(c - a + 1);
    s.core_last = static_cast<int>(d - a + 1);
    return;
  }
}

}  // namespace

Region read_run_folder(const std::string& folder) {
  namespace fs = std::filesystem;
  const fs::path dir(folder);
  if (const std::string kind = qt::irregular_kind((dir / "parameters").string()); !kind.empty())
    refuse((dir / "parameters").string() + ": expected a regular file, found " + kind);
  if (!fs::is_regular_file(dir / "parameters")) refuse(folder + " holds no \"parameters\" file");
  RunParameters p;
  const PedigreeSource source = read_parameters(p, (dir / "parameters").string());
  const std::string& output = p.output;
  Region s;
  s.name = fs::weakly_canonical(fs::absolute(dir)).filename().string();  // "." and "run/" name the folder too
  s.permutations = p.permu;
  s.test = "one-sided";
  for (int m = 1; m <= p.nmarker; ++m) s.points.push_back(Point{m, "", p.mdist[m] / 10.0, 1, false, 0});  // mdist is bp / 1e5
  read_report((dir / output).string(), s);
  // The record says what made the result and that the folder's files are
  // the ones it was made from.
  try {
    const ResultRecord record = check_result_record(folder, source.name, output);
    s.test = record.test;
    s.permutations = record.permutations;
  } catch (const RecordError& e) {
    refuse(e.what());
  }
  if (fs::exists(dir / "markers.tsv")) read_marker_names((dir / "markers.tsv").string(), s);
  // Read as collect reads it: a log it would refuse is refused here too.
  if (fs::exists(dir / "qtshare.log")) {
    const RunLog log = read_run_log((dir / "qtshare.log").string(), p.permu);
    s.test = log.test;
    s.permutations = log.permutations;
  }
  const fs::path manifest = fs::weakly_canonical(fs::absolute(dir)).parent_path() / "manifest.tsv";
  if (fs::is_regular_file(manifest)) read_core(manifest.string(), s.name, s);
  if (s.permutations < 1) refuse(folder + ": the run did no permutations");
  // A run with --core-markers tested its core alone: the region drawn is
  // the markers tested, and its region-wide line counts them only.
  if (std::any_of(s.points.begin(), s.points.end(), [](const Point& pt) { return !pt.tested; })) {
    std::erase_if(s.points, [](const Point& pt) { return !pt.tested; });
    if (s.points.empty()) refuse(folder + ": the run tested no marker");
    s.core_first = 1;
    s.core_last = static_cast<int>(s.points.size());
  }
  // As the collected tables give them: a printed 0 is below 1/permutations.
  const double n = static_cast<double>(s.permutations);
  for (Point& pt : s.points) {
    if (pt.p == 0) pt.p = 1 / n, pt.below = true;
    else pt.se = std::sqrt(pt.p * (1 - pt.p) / n);
  }
  if (s.overall == 0) s.overall = 1 / n, s.overall_below = true;
  else s.overall_se = std::sqrt(s.overall * (1 - s.overall) / n);
  return s;
}

void refuse(const std::string& message) {
  print_error("qtshare-plot", message);
  std::exit(1);
}

void warn(const std::string& message) { print_error("qtshare-plot", "warning: " + message); }

}  // namespace qt::plot
