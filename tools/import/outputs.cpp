#include "outputs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "earlier_outputs.h"
#include "error.h"
#include "support/folder_lock.h"

namespace qt::import {
namespace fs = std::filesystem;
namespace {

constexpr const char* kOutputs[] = {"parameters",    "pedigree.dat", "markers.tsv", "families.tsv", "mendel.tsv",
                                    "import.log",    "manifest.tsv", "result.txt",  "mergerare.txt", "qtshare.log",
                                    "stdout.txt",    "stderr.txt",   "pvalues.svg", "snps.tsv",    "windows.tsv",
                                    "collect.log",   "snps.tsv.gz",  "snps.tsv.gz.tbi", "marker_stats.tsv",
                                    "report.html",   "progress.log",  ".qtshare.record"};

bool is_window_folder(const fs::path& p) {
  const std::string n = p.filename().string();
  return n.size() >= 2 && n[0] == 'w' && std::all_of(n.begin() + 1, n.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The earlier outputs in dir: files with an output's name, and those in
// window folders.
std::vector<fs::path> earlier_outputs(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
    if (is_window_folder(e.path()) && e.is_directory(ec)) {
      for (const fs::directory_entry& inner : fs::directory_iterator(e.path(), ec))
        if (is_output_name(inner.path().filename().string())) out.push_back(inner.path());
    } else if (is_output_name(e.path().filename().string())) {
      out.push_back(e.path());
    }
  }
  if (ec) throw ImportError(dir.string() + ": cannot list the folder: " + ec.message());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

std::vector<std::string> window_folders(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
    if (is_window_folder(e.path()) && e.is_directory(ec)) out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

bool is_output_name(const std::string& name) {
  return std::any_of(std::begin(kOutputs), std::end(kOutputs), [&](const char* o) { return name == o; });
}

void prepare_output_folder(const std::string& dir, bool force, const std::vector<std::string>& inputs) {
  std::error_code ec;
  if (fs::exists(dir, ec) && !fs::is_directory(dir, ec))
    throw ImportError(dir + ": cannot write the analysis folder there: it is a file, not a folder");
  const bool created = !fs::exists(dir, ec);
  if (created) {
    fs::create_directories(dir, ec);
    if (ec) throw ImportError(dir + ": cannot create the folder: " + ec.message());
  }
  // Two writers at once would interleave their files, and neither would see
  // the other's as an earlier run's.
  if (!lock_folder(dir))
    throw ImportError(dir + ": another program is writing in the folder (an import or a qtshare run): "
                      "wait for it to end, or choose another --out");
  if (created) return;
  // Nor may a qtshare run still work in one of its window folders: its result
  // would land in the new import's folder.
  for (const std::string& w : window_folders(dir))
    if (!lock_folder(w))
      throw ImportError(w + ": a qtshare run is working in the folder: wait for it to end, or choose another --out");
  for (const std::string& in : inputs) {
    const fs::path p(in);
    const fs::path parent = p.parent_path().empty() ? fs::path(".") : p.parent_path();
    if (is_output_name(p.filename().string()) && fs::equivalent(parent, dir, ec))
      throw ImportError(in + ": the input has the name of an output of the import in " + dir +
                        ": move it out of the folder or choose another --out");
  }
  const std::vector<fs::path> old = earlier_outputs(dir);
  tools::replace_earlier_outputs(dir, old, force);
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
    if (is_window_folder(e.path()) && e.is_directory(ec) && fs::is_empty(e.path(), ec)) fs::remove(e.path(), ec);
}

}  // namespace qt::import
