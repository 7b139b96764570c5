#include "collect.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "driver/report_reader.h"
#include "error.h"
#include "options.h"
#include "textfile.h"

namespace qt::import {
namespace {

namespace fs = std::filesystem;

std::string slurp(const std::string& file, const std::string& hint) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    const int e = errno;
    throw ImportError(file + ": cannot open it for reading: " + std::strerror(e) + hint);
  }
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The few values of a parameters file the collector needs, read as qtshare
// reads them: each after its label lines, as whitespace-separated fields.
struct Parameters {
  int FT = 0;
  std::string output;
  int nmarker = 0;
};

class FieldReader {
 public:
  FieldReader(std::string text, std::string file) : t_(std::move(text)), file_(std::move(file)) {}
  void skiplines(int n) {
    while (n > 0 && p_ < t_.size())
      if (t_[p_++] == '\n') --n;
  }
  std::string word(const std::string& what) {
    while (p_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[p_]))) ++p_;
    const std::size_t start = p_;
    while (p_ < t_.size() && !std::isspace(static_cast<unsigned char>(t_[p_]))) ++p_;
    if (p_ == start) input_error(file_, line(), what, "the end of the file");
    return t_.substr(start, p_ - start);
  }
  int integer(const std::string& what) {
    const std::string w = word(what);
    long v = 0;
    if (!parse_long(w, v)) input_error(file_, line(), what, shown(w));
    return static_cast<int>(v);
  }
  long line() const { return 1 + static_cast<long>(std::count(t_.begin(), t_.begin() + p_, '\n')); }

 private:
  std::string t_, file_;
  std::size_t p_ = 0;
};

Parameters read_parameters(const std::string& file) {
  FieldReader in(slurp(file, ""), file);
  Parameters p;
  in.skiplines(2);
  p.FT = in.integer("the analysis type (an integer)");
  in.skiplines(2);
  in.word("the pedigree data file name");
  p.output = in.word("the output file name");
  in.skiplines(2);
  in.integer("the trait indicator (an integer)");
  in.skiplines(2);
  p.nmarker = in.integer("the number of markers");
  return p;
}

struct MarkerRow {
  std::string id, chrom, pos;
};

std::vector<MarkerRow> read_markers(const std::string& file) {
  TextFile in(file);
  std::string text;
  std::vector<std::string> f;
  if (!in.next_line(text) || text != "index\tid\tchrom\tpos\talleles")
    input_error(file, 1, "the header \"index\tid\tchrom\tpos\talleles\"", shown(text));
  std::vector<MarkerRow> out;
  while (in.next_line(text)) {
    split_tabs(text, f);
    if (f.size() != 5 || f[0] != std::to_string(out.size() + 1))
      input_error(file, in.line(), "marker " + std::to_string(out.size() + 1) + ": index, id, chrom, pos, alleles",
                  shown(text));
    out.push_back({f[1], f[2], f[3]});
  }
  return out;
}

}  // namespace

std::vector<CollectedRow> collect_folder(const std::string& dir, int w) {
  const std::vector<MarkerRow> markers = read_markers(dir + "/markers.tsv");
  const Parameters p = read_parameters(dir + "/parameters");
  if (p.nmarker != static_cast<int>(markers.size()))
    throw ImportError(dir + "/parameters: " + std::to_string(p.nmarker) + " markers, but markers.tsv lists " +
                      std::to_string(markers.size()));
  if (p.FT != 2)
    throw ImportError(dir + "/parameters: analysis type " + std::to_string(p.FT) +
                      ": without the association test (2) the run reports no p-values");
  const std::string file = dir + "/" + p.output;
  const std::string text = slurp(file, " (has qtshare run in " + dir + "?)");
  Report report;
  try {
    report = parse_report(text, file, static_cast<int>(markers.size()));
  } catch (const ReportError& e) {
    throw ImportError(std::string(e.what()) + ": the run in " + dir + " has not finished");
  }
  std::vector<CollectedRow> rows;
  for (std::size_t m = 1; m <= markers.size(); ++m) {
    CollectedRow r;
    r.window = w;
    r.marker = static_cast<int>(m);
    r.id = markers[m - 1].id;
    r.chrom = markers[m - 1].chrom;
    r.pos = markers[m - 1].pos;
    r.pvalue = report.pvalues[m - 1];
    r.overall = report.overall;
    rows.push_back(std::move(r));
  }
  return rows;
}

std::vector<std::pair<int, std::string>> read_manifest(const std::string& file) {
  TextFile in(file);
  std::string text;
  std::vector<std::string> f;
  if (!in.next_line(text) || text.rfind("window\tfolder", 0) != 0)
    input_error(file, 1, "the header \"window\tfolder...\"", shown(text));
  const fs::path base = fs::path(file).parent_path();
  std::vector<std::pair<int, std::string>> out;
  while (in.next_line(text)) {
    if (text.empty()) continue;
    split_tabs(text, f);
    long w = 0;
    if (f.size() < 2 || !parse_long(f[0], w) || f[1].empty())
      input_error(file, in.line(), "a window number and a folder", shown(text));
    const fs::path dir = fs::path(f[1]).is_absolute() ? fs::path(f[1]) : base / f[1];
    out.emplace_back(static_cast<int>(w), dir.string());
  }
  return out;
}

int run_collect(int argc, char** argv, int first) {
  Options options = collect_command_line();
  if (!options.parse(argc, argv, first)) return 0;
  const std::string out_file = options.text("out");
  const std::vector<std::string>& paths = options.operands();
  if (paths.empty()) throw UsageError("collect needs a manifest or analysis folders");
  std::vector<std::pair<int, std::string>> folders;
  const auto is_manifest_dir = [](const std::string& p) {
    return fs::is_directory(p) && fs::exists(fs::path(p) / "manifest.tsv") && !fs::exists(fs::path(p) / "parameters");
  };
  if (paths.size() == 1 && (fs::is_regular_file(paths[0]) || is_manifest_dir(paths[0]))) {
    folders = read_manifest(fs::is_regular_file(paths[0]) ? paths[0] : (fs::path(paths[0]) / "manifest.tsv").string());
  } else {
    for (std::size_t k = 0; k < paths.size(); ++k) folders.emplace_back(static_cast<int>(k + 1), paths[k]);
  }
  std::vector<CollectedRow> rows;
  for (const auto& [w, dir] : folders) {
    std::vector<CollectedRow> r = collect_folder(dir, w);
    rows.insert(rows.end(), r.begin(), r.end());
  }
  std::FILE* f = out_file.empty() ? stdout : std::fopen(out_file.c_str(), "w");
  if (f == nullptr) file_error(out_file, "create it");
  std::fprintf(f, "window\tmarker\tid\tchrom\tpos\tpvalue\toverall\n");
  for (const CollectedRow& r : rows)
    std::fprintf(f, "%d\t%d\t%s\t%s\t%s\t%s\t%s\n", r.window, r.marker, r.id.c_str(), r.chrom.c_str(), r.pos.c_str(),
                 r.pvalue.c_str(), r.overall.c_str());
  const bool bad = std::ferror(f) != 0;
  if ((f == stdout ? std::fflush(f) : std::fclose(f)) != 0 || bad) file_error(out_file.empty() ? "standard output" : out_file, "write it");
  return 0;
}

}  // namespace qt::import
