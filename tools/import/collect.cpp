#include "collect.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/parameters_file.h"
#include "driver/report_format.h"
#include "driver/report_reader.h"
#include "driver/result_record.h"
#include "driver/runlog.h"
#include "error.h"
#include "made_folders.h"
#include "support/folder_lock.h"
#include "support/staged_output.h"
#include "support/text_format.h"
#include "support/threads.h"
#include "tabix.h"
#include "options.h"
#include "textfile.h"

namespace qt::import {
namespace {

namespace fs = std::filesystem;

std::string slurp(const std::string& file, const std::string& hint) {
  try {
    return read_whole_file(file);
  } catch (const InputError& e) {
    throw ImportError(e.what() + hint);
  }
}

// The characters isspace() takes for white space in the "C" locale.
bool white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// An allele code as parse_long reads it: the usual short codes (-1, 0, 1,
// 12) directly, any other field through parse_long itself.
bool allele_code(std::string_view w, long& value) {
  const std::size_t sign = w.size() > 1 && w[0] == '-' ? 1 : 0;
  if (w.size() > sign && w.size() - sign <= 9) {
    long x = 0;
    std::size_t k = sign;
    for (; k < w.size() && w[k] >= '0' && w[k] <= '9'; ++k) x = x * 10 + (w[k] - '0');
    if (k == w.size()) {
      value = sign ? -x : x;
      return true;
    }
  }
  return parse_long(std::string(w), value);
}

// A pedigree data file as qtshare reads it: whitespace-separated fields.
class FieldReader {
 public:
  FieldReader(std::string text, std::string file) : t_(std::move(text)), file_(std::move(file)) {}
  // The next field, or an error expecting what() at the end of the file
  // (the message is made only then: a file has millions of fields).
  template <class What>
  std::string_view word(const What& what) {
    const std::string_view w = next_word();
    if (w.empty()) input_error(file_, line(), what(), "the end of the file");
    return w;
  }
  // The next whitespace-separated field; empty at the end of the text.
  std::string_view next_word() {
    while (p_ < t_.size() && white(t_[p_])) ++p_;
    const std::size_t start = p_;
    while (p_ < t_.size() && !white(t_[p_])) ++p_;
    return std::string_view(t_).substr(start, p_ - start);
  }
  // The next field w as an allele code, as allele_code reads it; false
  // where it is none (w empty at the end of the text).
  bool next_allele(long& value, std::string_view& w) {
    while (p_ < t_.size() && white(t_[p_])) ++p_;
    // Most fields are one digit and a space.
    if (p_ + 1 < t_.size() && t_[p_] >= '0' && t_[p_] <= '9' && white(t_[p_ + 1])) {
      w = std::string_view(t_).substr(p_++, 1);
      value = w[0] - '0';
      return true;
    }
    w = next_word();
    return !w.empty() && allele_code(w, value);
  }
  // Past the end of the current line.
  void end_line() {
    const std::size_t end = t_.find('\n', p_);
    p_ = end == std::string::npos ? t_.size() : end + 1;
  }
  bool at_end() const { return p_ >= t_.size(); }
  long line() const {
    // Counted on from the last answer: a pedigree file is read in one pass.
    line_ += static_cast<long>(std::count(t_.begin() + static_cast<long>(counted_), t_.begin() + static_cast<long>(p_), '\n'));
    counted_ = p_;
    return line_;
  }

 private:
  std::string t_, file_;
  std::size_t p_ = 0;
  mutable std::size_t counted_ = 0;
  mutable long line_ = 1;
};

// What the value should have been, in collect's words.
std::string expected_value(const ParametersFault& f) {
  using V = ParametersValue;
  const std::string m = std::to_string(f.marker);
  const std::string at_least = f.lowest ? " (at least " + std::to_string(*f.lowest) + ")" : " (an integer)";
  switch (f.value) {
    case V::analysis_type: return "the analysis type (an integer)";
    case V::pedigree_file: return "the pedigree data file name";
    case V::output_file: return "the output file name";
    case V::indicator: return "the trait indicator (an integer)";
    case V::markers: return "the number of markers" + at_least;
    case V::position: return "the position of marker " + m + (f.at_end ? "" : " (a number)");
    case V::allele_count: return "the allele count of marker " + m + at_least;
    case V::permutations: return "the number of permutations" + at_least;
    case V::members: return "the number of individuals" + at_least;
    case V::block: return "the markers per block" + at_least;
    case V::merging: return "the merging switch (an integer)";
    case V::cut_off: return "the rare-haplotype frequency cut-off (a number)";
  }
  return {};
}

// The run's parameters file, read by the format's reader; a fault is told
// here, for this window alone.
ParametersValues read_parameters(const std::string& file) {
  ParametersRead read = parse_parameters(slurp(file, ""));
  if (read.values) return std::move(*read.values);
  const ParametersFault& f = read.fault;
  using Kind = ParametersFault::Kind;
  switch (f.kind) {
    case Kind::out_of_map_order:
      input_error(file, f.line,
                  "the position of marker " + std::to_string(f.marker) + " at or after the position of marker " +
                      std::to_string(f.marker - 1) + " (markers in map order)",
                  number_text(f.position) + " after " + number_text(f.previous));
    case Kind::one_position:
      input_error(file, f.line,
                  "marker positions that increase somewhere (the test measures shared lengths between them)",
                  "all " + std::to_string(f.marker) + " markers at position " + number_text(f.position));
    case Kind::bad_value: break;
  }
  input_error(file, f.line, expected_value(f), f.at_end ? "the end of the file" : shown(f.field));
}

// The founders' allele counts of every marker: the first two members of each
// family (its father and mother), as qtshare reads the pedigree data file.
std::vector<std::vector<long>> founder_allele_counts(const std::string& file, const ParametersValues& p) {
  FieldReader in(slurp(file, ""), file);
  const int nmarker = p.nmarker();
  std::vector<std::vector<long>> counts(static_cast<std::size_t>(nmarker));
  for (int m = 0; m < nmarker; ++m) counts[m].assign(static_cast<std::size_t>(p.alleles[m]), 0);
  in.end_line();  // the header
  std::string_view family;
  int member = 0;
  for (long k = 1; k <= p.nindiv; ++k) {
    const std::string_view f =
        in.word([&] { return "member " + std::to_string(k) + " of " + std::to_string(p.nindiv) + ": its family"; });
    member = f == family ? member + 1 : 1;
    family = f;
    for (int skip = 0; skip < 4; ++skip)
      in.word([&] { return "member " + std::to_string(k) + ": its ID, parents and trait"; });
    for (int m = 0; m < nmarker; ++m)
      for (int a = 0; a < 2; ++a) {
        long allele = 0;
        std::string_view w;
        if (!in.next_allele(allele, w) || allele < -1 || allele >= p.alleles[m])
          input_error(file, in.line(),
                      "an allele of marker " + std::to_string(m + 1) + " from -1 to " + std::to_string(p.alleles[m] - 1),
                      w.empty() ? "the end of the file" : shown(std::string(w)));
        if (member <= 2 && allele >= 0) ++counts[m][static_cast<std::size_t>(allele)];
      }
    in.end_line();
  }
  return counts;
}

// The marker table after its '#' comment lines (the coding rule); first_line
// is the line of the first marker.
std::vector<FinishedRun::Marker> read_markers(const std::string& file, bool one_chromosome, long* first_line = nullptr) {
  TextFile in(file);
  std::string text;
  std::vector<std::string> f;
  bool got = in.next_line(text);
  while (got && !text.empty() && text[0] == '#') got = in.next_line(text);
  if (!got || text != "index\tid\tchrom\tpos\talleles")
    input_error(file, in.line() + (got ? 0 : 1), "the header \"index\tid\tchrom\tpos\talleles\"", shown(text));
  if (first_line != nullptr) *first_line = in.line() + 1;
  std::vector<FinishedRun::Marker> out;
  while (in.next_line(text)) {
    split_tabs(text, f);
    if (f.size() != 5 || f[0] != std::to_string(out.size() + 1))
      input_error(file, in.line(), "marker " + std::to_string(out.size() + 1) + ": index, id, chrom, pos, alleles",
                  shown(text));
    if (one_chromosome && !out.empty() && f[2] != out.front().chrom)
      input_error(file, in.line(), "the markers of one chromosome, as a window holds",
                  "chromosome " + shown(f[2]) + " after " + shown(out.front().chrom));
    FinishedRun::Marker mk;
    mk.id = f[1], mk.chrom = f[2], mk.pos = f[3], mk.alleles = f[4];
    out.push_back(std::move(mk));
  }
  return out;
}

// The report qtshare appends to its output file: a p-value per marker, then
// the overall one.
void read_report(const std::string& dir, const std::string& file, FinishedRun& run) {
  const std::string text = slurp(file, " (has qtshare run in " + dir + "?)");
  // qtshare ends its lines with \n alone; a file converted since (a text-mode
  // transfer, an editor, git's autocrlf) is no longer the run's.
  if (const std::size_t end = text.find('\n'); end != std::string::npos && end > 0 && text[end - 1] == '\r')
    input_error(file, 1, "the line ends \\n that qtshare writes",
                "CRLF (\\r\\n): the file was converted after the run (a text-mode transfer, an editor, git's "
                "autocrlf); convert it back (dos2unix) or run qtshare in " + dir + " again");
  Report report;
  try {
    report = parse_report(text, file, static_cast<int>(run.markers.size()));
  } catch (const ReportError& e) {
    throw ImportError(std::string(e.what()) + ": the run in " + dir + " has not finished");
  }
  for (std::size_t m = 0; m < run.markers.size(); ++m) run.markers[m].p = report.pvalues[m];
  run.overall = report.overall;
}

// qtshare.log, written by runs with options such as a two-sided test or
// adaptive permutations: the test and the permutations done, and the run's
// diagnostics where it gives them.
void read_run_log(const std::string& file, long permu, FinishedRun& run) {
  const RunLog log = qt::read_run_log(file, permu);
  run.test = log.test;
  run.permutations = log.permutations;
  run.allele_test = log.allele_test;
  run.x_chromosome = log.x_chromosome;
  for (auto [from, to] : {std::pair{&log.phase_warning, &run.phase_warning}, std::pair{&log.haplotypes, &run.haplotypes},
                          std::pair{&log.founder_chromosomes, &run.founder_chromosomes},
                          std::pair{&log.phase_confident, &run.phase_confident}})
    if (!from->empty()) *to = *from;
}

// A marker's allele names in code order, from markers.tsv's "A,C,G".
std::vector<std::string> allele_names(const std::string& alleles) {
  std::vector<std::string> names;
  std::size_t at = 0;
  for (;;) {
    const std::size_t comma = alleles.find(',', at);
    names.push_back(alleles.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (comma == std::string::npos) return names;
    at = comma + 1;
  }
}

// marker_stats.tsv, written by a run given --marker-stats: per marker the
// signed statistics, the informative families and the code of the allele
// that the allele statistic counts, found by column name.  A file written
// before qtshare named that allele has no `allele` column: its alleles are
// NA, as the runs did not give them.
void read_marker_stats(const std::string& file, FinishedRun& run) {
  TextFile in(file);
  std::string text;
  std::vector<std::string> f, header;
  if (!in.next_line(text)) input_error(file, 1, "a header row", "the end of the file");
  split_tabs(text, header);
  const auto column = [&](const char* name) {
    const auto at = std::find(header.begin(), header.end(), name);
    if (at == header.end()) input_error(file, 1, std::string("a column \"") + name + "\"", shown(text));
    return static_cast<std::size_t>(at - header.begin());
  };
  const std::size_t marker = column("marker"), sharing = column("sharing_statistic"),
                    allele = column("allele_statistic"), informative = column("informative_families");
  const auto named = std::find(header.begin(), header.end(), "allele");
  const bool coded = named != header.end();
  const std::size_t code = static_cast<std::size_t>(named - header.begin());
  std::size_t m = 0;
  while (in.next_line(text)) {
    if (text.empty()) continue;
    split_tabs(text, f);
    double x = 0;
    long v = 0;
    const bool ok = f.size() == header.size() && m < run.markers.size() && f[marker] == std::to_string(m + 1) &&
                    parse_real(f[sharing], x) && std::isfinite(x) &&
                    (f[allele] == "NA" || (parse_real(f[allele], x) && std::isfinite(x))) &&
                    parse_long(f[informative], v) && v >= 0;
    if (!ok)
      input_error(file, in.line(),
                  "marker " + std::to_string(m + 1) + " of " + std::to_string(run.markers.size()) +
                      " with its statistics (numbers, or NA for the allele test not run) and informative families",
                  shown(text));
    FinishedRun::Marker& mk = run.markers[m++];
    mk.statistic = f[sharing];
    mk.allele_statistic = f[allele];
    mk.informative = f[informative];
    if (!coded || f[code] == "NA") continue;
    // The allele's name, by its code: the table names alleles as A1 and A2 do.
    const std::vector<std::string> names = allele_names(mk.alleles);
    if (mk.allele_statistic == "NA" || !parse_long(f[code], v) || v < 0 || v >= static_cast<long>(names.size()))
      input_error(file, in.line(),
                  "the allele of marker " + std::to_string(m) + ": the code of one of its alleles " + mk.alleles +
                      " in markers.tsv (0 to " + std::to_string(names.size() - 1) +
                      "), or NA (always NA where the allele statistic is NA)",
                  shown(f[code]));
    mk.allele = names[static_cast<std::size_t>(v)];
  }
  if (m != run.markers.size())
    input_error(file, in.line() + 1, "marker " + std::to_string(m + 1) + " of " + std::to_string(run.markers.size()),
                "the end of the file");
}

}  // namespace

TablePValue table_pvalue(const std::string& printed, long permutations) {
  TablePValue t;
  t.value = std::strtod(printed.c_str(), nullptr);
  char buf[32];
  t.below = t.value == 0;
  std::snprintf(buf, sizeof buf, "%.6g", t.below ? std::max(1.0 / static_cast<double>(permutations), 0.0000005) : t.value);
  t.p = buf;
  const double p = t.value;
  std::snprintf(buf, sizeof buf, "%.3g", p <= 0 || p >= 1 ? 0.0 : std::sqrt(p * (1 - p) / static_cast<double>(permutations)));
  t.se = buf;
  return t;
}

FinishedRun read_finished_run(const std::string& dir) {
  // A run still working there has not replaced the result file yet: what is
  // there is an earlier run's.
  if (!qt::lock_folder(dir))
    throw ImportError(dir + ": a qtshare run is working in the folder: collect once it has ended");
  FinishedRun run;
  run.markers = read_markers(dir + "/markers.tsv", true, &run.first_marker_line);
  const ParametersValues p = read_parameters(dir + "/parameters");
  if (p.nmarker() != static_cast<int>(run.markers.size()))
    throw ImportError(dir + "/parameters: " + std::to_string(p.nmarker()) + " markers, but markers.tsv lists " +
                      std::to_string(run.markers.size()));
  if (p.FT != 2)
    throw ImportError(dir + "/parameters: analysis type " + std::to_string(p.FT) +
                      ": without the association test (2) the run reports no p-values");
  read_report(dir, dir + "/" + p.output, run);
  // The record says what made the result, and that the folder's files are
  // the ones it was made from: an earlier run's result beside changed
  // parameters would be reported with the new settings.
  try {
    const ResultRecord record = check_result_record(dir, p.pedigree_file, p.output);
    run.test = record.test;
    run.permutations = record.permutations;
  } catch (const RecordError& e) {
    throw ImportError(e.what());
  }
  if (fs::exists(dir + "/qtshare.log")) read_run_log(dir + "/qtshare.log", p.permu, run);
  if (fs::exists(dir + "/marker_stats.tsv")) read_marker_stats(dir + "/marker_stats.tsv", run);
  // A folder on X that qtshare ran as an autosome tested the fathers'
  // transmissions to their sons, which do not exist.
  if (fs::exists(dir + "/x_sexes.txt") && !run.x_chromosome)
    throw ImportError(dir + ": the markers lie on X (x_sexes.txt), but qtshare ran without --x-chromosome: run it "
                      "again there as qtshare --x-chromosome x_sexes.txt");
  const std::vector<std::vector<long>> counts = founder_allele_counts(dir + "/" + p.pedigree_file, p);
  for (std::size_t m = 0; m < run.markers.size(); ++m) run.markers[m].founder_alleles = counts[m];
  return run;
}

std::vector<ManifestWindow> read_manifest(const std::string& file) {
  static const std::string header = "window\tfolder\tchrom\tfirst\tlast\tcore_first\tcore_last\tfirst_id\tlast_id";
  TextFile in(file);
  std::string text;
  std::vector<std::string> f;
  if (!in.next_line(text) || text != header)
    input_error(file, 1,
                "the header of a manifest of windows with cores (window folder chrom first last core_first "
                "core_last first_id last_id)",
                shown(text) + (text.rfind("window\tfolder\tfirst\t", 0) == 0
                                   ? " (the manifest of overlapping windows: import again with --window W --flank F)"
                                   : ""));
  const fs::path base = fs::path(file).parent_path();
  std::vector<ManifestWindow> out;
  while (in.next_line(text)) {
    if (text.empty()) continue;
    split_tabs(text, f);
    long v[7] = {};
    bool ok = f.size() == 9 && !f[1].empty();
    for (int k : {0, 3, 4, 5, 6}) ok = ok && parse_long(f[k], v[k]) && v[k] >= 1 && v[k] <= kWholeMax;
    ok = ok && v[3] <= v[5] && v[5] <= v[6] && v[6] <= v[4];
    if (!ok)
      input_error(file, in.line(),
                  "window, folder, chrom, first, last, core_first, core_last, first_id, last_id with "
                  "first <= core_first <= core_last <= last",
                  shown(text));
    ManifestWindow w;
    w.window = static_cast<int>(v[0]);
    w.folder = (fs::path(f[1]).is_absolute() ? fs::path(f[1]) : base / f[1]).string();
    w.chrom = f[2];
    w.first = static_cast<int>(v[3]);
    w.last = static_cast<int>(v[4]);
    w.core_first = static_cast<int>(v[5]);
    w.core_last = static_cast<int>(v[6]);
    w.first_id = f[7];
    w.last_id = f[8];
    w.line = in.line();
    out.push_back(std::move(w));
  }
  return out;
}

namespace {

struct CollectedWindow {
  ManifestWindow where;
  FinishedRun run;
};

// The run of a manifest's window, checked against the manifest: a folder
// written by another import would report the wrong SNPs.
FinishedRun read_window_run(const ManifestWindow& w) {
  FinishedRun run = read_finished_run(w.folder);
  const std::size_t n = run.markers.size();
  if (n != static_cast<std::size_t>(w.last - w.first + 1) || run.markers.front().id != w.first_id ||
      run.markers.back().id != w.last_id || run.markers.front().chrom != w.chrom)
    input_error(w.folder + "/markers.tsv", run.first_marker_line,
                "the " + std::to_string(w.last - w.first + 1) + " markers " + w.first_id + " to " + w.last_id +
                    " on chromosome " + w.chrom + " that the manifest lists for window " + std::to_string(w.window),
                std::to_string(n) + " markers " + run.markers.front().id + " to " + run.markers.back().id +
                    " on chromosome " + run.markers.front().chrom);
  return run;
}

// The runs read(0) .. read(n - 1), read in parallel (each folder's files
// are checksummed and its pedigree counted, most of collect's time).  Where
// some fail, the first in order is the error, as when they are read one
// after another.
std::vector<FinishedRun> read_runs(std::size_t n, const std::function<FinishedRun(std::size_t)>& read) {
  std::vector<FinishedRun> runs(n);
  std::vector<std::exception_ptr> failed(n);
  const long count = static_cast<long>(n);
#pragma omp parallel for schedule(dynamic, 4)
  for (long k = 0; k < count; ++k) {
    try {
      runs[k] = read(static_cast<std::size_t>(k));
    } catch (...) {
      failed[k] = std::current_exception();
    }
  }
  for (const std::exception_ptr& e : failed)
    if (e) std::rethrow_exception(e);
  return runs;
}

std::string genome_wide_line(std::size_t windows) {
  char threshold[32];
  std::snprintf(threshold, sizeof threshold, "%.6g", 0.05 / static_cast<double>(windows));
  return "genome-wide correction: Bonferroni over windows on each window's overall P: significant below 0.05 / " +
         std::to_string(windows) + (windows == 1 ? " window" : " windows") + " = " + threshold + "\n";
}

// Windows whose overall p-value qtshare printed as 0 while 1/permutations
// lies above the Bonferroni threshold: whether they pass it is not known.
std::string unresolved_note(const std::vector<CollectedWindow>& windows) {
  const double threshold = 0.05 / static_cast<double>(windows.size());
  std::string listed;
  std::size_t count = 0;
  for (const CollectedWindow& cw : windows) {
    const TablePValue t = table_pvalue(cw.run.overall, cw.run.permutations);
    if (!t.below || std::strtod(t.p.c_str(), nullptr) <= threshold) continue;
    if (++count <= 10) listed += (count > 1 ? ", " : "") + std::to_string(cw.where.window);
  }
  if (count == 0) return "";
  return "note: " + std::to_string(count) + (count == 1 ? " window has" : " windows have") +
         " an overall p-value below 1/permutations but not known to be below the threshold (window " + listed +
         (count > 10 ? ", ..." : "") + "): run more permutations there to tell";
}

const char* bound_mark(const TablePValue& t) { return t.below ? "<" : "="; }

// What the tables' columns cannot say: written to the collect log, once.
std::string table_notes(std::size_t windows, const std::string& note) {
  return genome_wide_line(windows) +
         "P_BOUND: \"=\" for P as qtshare printed it; \"<\" where qtshare printed 0: the p-value is below P, "
         "1/permutations (or 0.0000005, the print's resolution, past 2000000 permutations)\n" +
         (note.empty() ? "" : note + "\n");
}

std::string frequency(long count, long total) {
  if (total == 0) return "NA";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(count) / static_cast<double>(total));
  return buf;
}

// A1 and A2 with their founder frequencies: A2 is allele code 0, the most
// frequent among the founders; A1 the other (at a marker with more than two
// alleles, the others comma-separated, frequencies likewise).
std::string allele_fields(const FinishedRun::Marker& mk) {
  const std::vector<std::string> names = allele_names(mk.alleles);
  long total = 0;
  for (long c : mk.founder_alleles) total += c;
  std::string a1, f1;
  for (std::size_t k = 1; k < names.size(); ++k) {
    a1 += (k > 1 ? "," : "") + names[k];
    f1 += (k > 1 ? "," : "") + frequency(k < mk.founder_alleles.size() ? mk.founder_alleles[k] : 0, total);
  }
  if (names.size() < 2) a1 = f1 = "NA";
  const std::string f2 = frequency(mk.founder_alleles.empty() ? 0 : mk.founder_alleles[0], total);
  return a1 + "\t" + names[0] + "\t" + f1 + "\t" + f2;
}

const char* direction(const std::string& statistic) {
  if (statistic == "NA") return "NA";
  const double x = std::strtod(statistic.c_str(), nullptr);
  return x > 0 ? "+" : x < 0 ? "-" : "0";
}

std::string test_name(const FinishedRun& run) {
  return run.test + (run.allele_test ? "+allele" : "") + (run.x_chromosome ? "+X" : "");
}

const char* const kSnpsHeader =
    "CHR\tBP\tSNP\tA1\tA2\tA1_FREQ\tA2_FREQ\tSTAT\tDIRECTION\tALLELE_STAT\tNFAM\tP\tP_BOUND\tSE\tPERMUTATIONS\tTEST\t"
    "WINDOW\tALLELE\n";
const char* const kWindowsHeader =
    "WINDOW\tCHR\tFIRST_BP\tLAST_BP\tMARKERS\tCORE_MARKERS\tP\tP_BOUND\tSE\tPERMUTATIONS\tMIN_P\tMIN_P_BOUND\t"
    "MIN_P_SNP\tTEST\tHAPLOTYPES\tFOUNDER_CHROMOSOMES\tPHASE_CONFIDENT\tPHASE_WARNING\n";

// The two tables, in full, before any file is written: one header row, then
// one row per SNP or window.
void make_tables(const std::vector<CollectedWindow>& windows, std::string& snps, std::string& table) {
  snps = kSnpsHeader;
  table = kWindowsHeader;
  for (const CollectedWindow& cw : windows) {
    const FinishedRun& run = cw.run;
    const ManifestWindow& w = cw.where;
    const std::string window = std::to_string(w.window), done = std::to_string(run.permutations);
    const std::string test = test_name(run);
    std::vector<TablePValue> core;
    core.reserve(w.core_last - w.core_first + 1);
    for (int m = w.core_first; m <= w.core_last; ++m) {
      const FinishedRun::Marker& mk = run.markers[m - w.first];
      // A run with --core-markers reports its flanks untested; the core
      // must have been tested.
      if (mk.p == kUntested)
        throw ImportError(w.folder + ": marker " + std::to_string(m - w.first + 1) + " (" + mk.id +
                          ") lies in the window's core but was not tested (p-value NA): run qtshare there " +
                          "again with --core-markers " + std::to_string(w.core_first - w.first + 1) + "-" +
                          std::to_string(w.core_last - w.first + 1) + " or without it");
      core.push_back(table_pvalue(mk.p, run.permutations));
      const TablePValue& t = core.back();
      snps += mk.chrom + "\t" + mk.pos + "\t" + mk.id + "\t" + allele_fields(mk) + "\t" + mk.statistic + "\t" +
              direction(mk.statistic) + "\t" + mk.allele_statistic + "\t" + mk.informative + "\t" + t.p + "\t" +
              bound_mark(t) + "\t" + t.se + "\t" + done + "\t" + test + "\t" + window + "\t" + mk.allele + "\n";
    }
    std::size_t best = 0;
    for (std::size_t k = 1; k < core.size(); ++k)
      if (core[k].value < core[best].value) best = k;
    const TablePValue& smallest = core[best];
    const TablePValue overall = table_pvalue(run.overall, run.permutations);
    table += window + "\t" + w.chrom + "\t" + run.markers.front().pos + "\t" + run.markers.back().pos + "\t" +
             std::to_string(run.markers.size()) + "\t" + std::to_string(core.size()) + "\t" + overall.p + "\t" +
             bound_mark(overall) + "\t" + overall.se + "\t" + done + "\t" + smallest.p + "\t" +
             bound_mark(smallest) + "\t" + run.markers[w.core_first - w.first + best].id + "\t" + test + "\t" +
             run.haplotypes + "\t" + run.founder_chromosomes + "\t" + run.phase_confident + "\t" + run.phase_warning +
             "\n";
  }
}

// All are renamed into place only when every one is complete: a full disk or
// a kill leaves the earlier tables as they were, never a cut table.
void write_files(const std::vector<std::pair<std::string, std::string>>& files) {
  if (const FileWriteFailure failed = write_whole_files(files)) {
    errno = failed.reason;
    file_error(failed.file, failed.doing);
  }
}

// The cores of a manifest's windows, in order, cover every marker of the
// import's marker table once: a window left out would leave its SNPs out.
void check_cores_cover(const std::string& manifest, const std::vector<ManifestWindow>& windows,
                       const std::string& table) {
  const std::vector<FinishedRun::Marker> markers = read_markers(table, false);
  const int n = static_cast<int>(markers.size());
  int next = 1;
  for (const ManifestWindow& w : windows) {
    if (w.core_first != next || w.last > n)
      input_error(manifest, w.line,
                  "the window whose core starts at marker " + std::to_string(next) + " of the " +
                      std::to_string(n) + " in " + table + " (the cores report each marker once)",
                  "window " + std::to_string(w.window) + " with markers " + std::to_string(w.first) + " to " +
                      std::to_string(w.last) + " and its core from " + std::to_string(w.core_first));
    if (markers[w.first - 1].id != w.first_id || markers[w.last - 1].id != w.last_id)
      input_error(manifest, w.line,
                  "the IDs " + markers[w.first - 1].id + " and " + markers[w.last - 1].id + " of markers " +
                      std::to_string(w.first) + " and " + std::to_string(w.last) + " in " + table,
                  w.first_id + " and " + w.last_id);
    next = w.core_last + 1;
  }
  if (next != n + 1)
    input_error(manifest, windows.empty() ? 2 : windows.back().line + 1,
                "the window whose core starts at marker " + std::to_string(next) + " of the " + std::to_string(n) +
                    " in " + table + " (the cores report each marker once)",
                "the end of the file");
}

// Each SNP once: a SNP reported by two windows would have two p-values.
void check_reported_once(const std::vector<CollectedWindow>& windows) {
  std::map<std::string, int> reported_by;
  for (const CollectedWindow& cw : windows)
    for (int m = cw.where.core_first; m <= cw.where.core_last; ++m) {
      const FinishedRun::Marker& mk = cw.run.markers[m - cw.where.first];
      const auto [it, fresh] = reported_by.emplace(mk.chrom + "\t" + mk.pos + "\t" + mk.id, cw.where.window);
      if (!fresh)
        input_error(cw.where.folder + "/markers.tsv", m - cw.where.first + cw.run.first_marker_line,
                    "SNPs that no other window reports (windows that share no reported marker)",
                    mk.id + " on chromosome " + mk.chrom + " at " + mk.pos + ", already reported by window " +
                        std::to_string(it->second));
    }
}

}  // namespace

// The log beside the tables: the version, the command line, what was
// collected with its permutation counts and tests, then the log of every
// import the windows came from (each once), with its counts and coding rule.
std::string collect_log(int argc, char** argv, const std::vector<CollectedWindow>& windows, const std::string& notes) {
  std::string log = std::string("qtshare-import ") + QTSHARE_VERSION + "\ncommand:";
  for (int k = 0; k < argc; ++k) log += std::string(" ") + argv[k];
  std::size_t snps = 0;
  long fewest = -1, most = -1;
  std::set<std::string> tests, imports;
  for (const CollectedWindow& cw : windows) {
    snps += static_cast<std::size_t>(cw.where.core_last - cw.where.core_first + 1);
    const long p = cw.run.permutations;
    fewest = fewest < 0 || p < fewest ? p : fewest;
    most = std::max(most, p);
    tests.insert(cw.run.test);
    for (const fs::path& dir : {fs::path(cw.where.folder), fs::path(cw.where.folder).parent_path()})
      if (fs::is_regular_file(dir / "import.log")) {
        imports.insert((dir / "import.log").string());
        break;
      }
  }
  std::string test_list;
  for (const std::string& t : tests) test_list += (test_list.empty() ? "" : ", ") + t;
  log += "\ncollected " + std::to_string(windows.size()) + " windows, " + std::to_string(snps) + " SNPs; test " +
         test_list + "\npermutations: " +
         (fewest == most ? std::to_string(most) : std::to_string(fewest) + " to " + std::to_string(most)) + "\n" +
         notes;
  std::set<std::string> seen;
  for (const std::string& file : imports) {
    const std::string text = qt::read_whole_file(file);
    if (!seen.insert(text).second) continue;
    log += "# the import, from " + file + ":\n" + text;
  }
  return log;
}

int run_collect(int argc, char** argv, int first) {
  qt::drop_unreadable_thread_count();  // before the windows are read in parallel
  Options options = collect_command_line();
  if (!options.parse(argc, argv, first)) return 0;
  const std::string prefix = options.text("out");
  const std::vector<std::string>& paths = options.operands();
  if (paths.empty()) throw UsageError("collect needs a manifest or analysis folders");
  if (prefix.empty()) throw UsageError("collect writes two tables: give --out PREFIX (or --out FOLDER/)");
  const auto is_manifest_dir = [](const std::string& p) {
    return fs::is_directory(p) && fs::exists(fs::path(p) / "manifest.tsv") && !fs::exists(fs::path(p) / "parameters");
  };
  std::vector<CollectedWindow> windows;
  if (paths.size() == 1 && (fs::is_regular_file(paths[0]) || is_manifest_dir(paths[0]))) {
    const std::string manifest =
        fs::is_regular_file(paths[0]) ? paths[0] : (fs::path(paths[0]) / "manifest.tsv").string();
    const std::vector<ManifestWindow> listed = read_manifest(manifest);
    if (listed.empty()) input_error(manifest, 2, "a window", "the end of the file");
    const fs::path table = fs::path(manifest).parent_path() / "markers.tsv";
    if (fs::exists(table)) check_cores_cover(manifest, listed, table.string());
    std::vector<FinishedRun> runs =
        read_runs(listed.size(), [&](std::size_t k) { return read_window_run(listed[k]); });
    for (std::size_t k = 0; k < listed.size(); ++k) windows.push_back({listed[k], std::move(runs[k])});
  } else {
    // Folders of their own: every marker is reported, windows numbered in the order given.
    std::vector<FinishedRun> runs =
        read_runs(paths.size(), [&](std::size_t k) { return read_finished_run(paths[k]); });
    for (std::size_t k = 0; k < paths.size(); ++k) {
      FinishedRun run = std::move(runs[k]);
      const int n = static_cast<int>(run.markers.size());
      // A run with --core-markers tested its core alone: that is reported.
      int core_first = 1, core_last = n;
      while (core_first < n && run.markers[core_first - 1].p == kUntested) ++core_first;
      while (core_last > core_first && run.markers[core_last - 1].p == kUntested) --core_last;
      ManifestWindow w{static_cast<int>(k + 1), paths[k], run.markers.front().chrom, 1, n, core_first, core_last,
                       run.markers.front().id, run.markers.back().id};
      windows.push_back({std::move(w), std::move(run)});
    }
  }
  check_reported_once(windows);
  std::string snps, table;
  const std::string note = unresolved_note(windows);
  make_tables(windows, snps, table);
  const bool folder = prefix.back() == '/' || fs::is_directory(prefix);
  std::error_code failed;
  // A folder made here (with its parents) goes again if the tables are not written.
  std::optional<tools::MadeFolders> made;
  if (folder) made.emplace(prefix, failed);
  if (failed) throw ImportError(prefix + ": cannot create the folder: " + failed.message());
  const std::string base = folder ? (fs::path(prefix) / "").string() : prefix + ".";
  // Two writers of one folder's tables would mix their staged files.
  const fs::path into = fs::path(base).parent_path();
  if (!qt::lock_folder(into.empty() ? "." : into.string()))
    throw ImportError((into.empty() ? std::string(".") : into.string()) +
                      ": another program is writing in the folder (a collect or an import): wait for it to end, "
                      "or choose another --out");
  // Region viewers read the SNPs bgzip-compressed with a tabix index.
  const IndexedTable indexed = index_table(snps, base + "snps.tsv.gz.indexing");
  std::vector<std::pair<std::string, std::string>> files = {
      {base + "snps.tsv", snps},
      {base + "windows.tsv", table},
      {base + "collect.log", collect_log(argc, argv, windows, table_notes(windows.size(), note))}};
  if (indexed.missing.empty()) {
    files.emplace_back(base + "snps.tsv.gz", indexed.gz);
    files.emplace_back(base + "snps.tsv.gz.tbi", indexed.tbi);
  }
  write_files(files);
  if (made) made->keep();
  if (!indexed.missing.empty()) std::fprintf(stderr, "qtshare-import: %s\n", indexed.missing.c_str());
  if (!note.empty()) std::fprintf(stderr, "qtshare-import: %s\n", note.c_str());
  return 0;
}

}  // namespace qt::import
