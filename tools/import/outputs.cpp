/*
 * Stages an import's files in a folder beside the destination and puts them in place only on
 * commit. The constructor makes its checks and takes its locks before it creates the staging
 * folder; the caller then writes under path() and ends with commit() or abandon(). The destructor
 * deletes whatever is still staged unless commit() has set done_. One table of file names decides
 * what counts as an output, both when inputs are refused and when earlier results are looked for.
 */
#include "outputs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "earlier_outputs.h"
#include "error.h"
#include "support/folder_lock.h"
#include "support/signal_cleanup.h"
#include "support/staged_output.h"

namespace qt::import {
namespace fs = std::filesystem;
namespace {

// A file that an import or run newly writes must be listed here too; otherwise a stale copy is not
// recognised as an earlier output and stays among the new results.
constexpr const char* kOutputs[] = {"parameters",    "pedigree.dat", "markers.tsv", "families.tsv", "mendel.tsv",
                                    "import.log",    "manifest.tsv", "result.txt",  "mergerare.txt", "qtshare.log",
                                    "stdout.txt",    "stderr.txt",   "pvalues.svg", "snps.tsv",    "windows.tsv",
                                    "collect.log",   "snps.tsv.gz",  "snps.tsv.gz.tbi", "marker_stats.tsv",
                                    "report.html",   "progress.log",  ".qtshare.record", "x_sexes.txt"};

// Accepts "w1" and "w001" but not "w" or "w1a". Only the name is tested, so callers also ask
// whether the path is a directory.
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
    // A window folder contributes the outputs inside it, not itself, so files of other names in it
    // are left off the list.
    if (is_window_folder(e.path()) && e.is_directory(ec)) {
      for (const fs::directory_entry& inner : fs::directory_iterator(e.path(), ec))
        if (is_output_name(inner.path().filename().string())) out.push_back(inner.path());
    } else if (is_output_name(e.path().filename().string())) {
      out.push_back(e.path());
    }
  }
  if (ec) throw ImportError(dir.string() + ": cannot list the folder: " + ec.message());
  // Directory iteration has no defined order; sorting makes the list the same each time.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// A folder that cannot be opened gives an empty list, not an error. The order is that of strings:
// w002 comes before w010, but w10 before w9.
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

namespace {

// The staging folder's name: ".NAME.partial" beside dir.
std::string staging_name(const std::string& dir) {
  // Trailing slashes go first so that the name is built from the last real component:
  // "data/run1//" is treated as "data/run1". A lone "/" is kept.
  std::string d = dir;
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  return qt::partial_name(d);
}

// Moves every entry of from into to; a folder that exists in to (a window
// folder holding files of the user's) takes the entries one by one.
void move_entries(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(from, ec)) {
    const fs::path target = to / e.path().filename();
    // A rename cannot replace a folder that holds files, so two folders of the same name are
    // merged by recursion. The source folder stays behind empty, and commit() removes it with the
    // staging folder.
    if (e.is_directory(ec) && fs::is_directory(target, ec)) {
      move_entries(e.path(), target);
      continue;
    }
    // A rename replaces a file of the same name. If one fails, the entries moved before it stay in
    // their new place.
    fs::rename(e.path(), target, ec);
    if (ec) throw ImportError(target.string() + ": cannot put the imported file in place: " + ec.message());
  }
  if (ec) throw ImportError(from.string() + ": cannot list the folder: " + ec.message());
}

// Flushing the folder itself makes the renames in it last through a crash. This is best effort: a
// failure is ignored, because the files are already in place by then.
void sync_folder(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

// When this constructor throws, the destructor does not run, so each failure after the staging
// folder is registered for removal has to undo that itself.
StagedFolder::StagedFolder(const std::string& dir, bool force, const std::vector<std::string>& inputs)
    : dir_(dir), staging_(staging_name(dir)), force_(force) {
  std::error_code ec;
  if (fs::exists(dir, ec) && !fs::is_directory(dir, ec))
    throw ImportError(dir + ": cannot write the analysis folder there: it is a file, not a folder");
  if (fs::exists(dir, ec)) {
    // Two writers at once would interleave their files, and neither would
    // see the other's as an earlier run's.
    if (!lock_folder(dir))
      throw ImportError(dir + ": another program is writing in the folder (an import or a qtshare run): "
                        "wait for it to end, or choose another --out");
    // Nor may a qtshare run still work in one of its window folders: its
    // result would land in the new import's folder.
    for (const std::string& w : window_folders(dir))
      if (!lock_folder(w))
        throw ImportError(w + ": a qtshare run is working in the folder: wait for it to end, or choose another --out");
    for (const std::string& in : inputs) {
      const fs::path p(in);
      // A bare file name has an empty parent, which stands for the current folder. Comparing with
      // equivalent() below matches the folders themselves, so "./out" and "out" count as the same.
      const fs::path parent = p.parent_path().empty() ? fs::path(".") : p.parent_path();
      if (is_output_name(p.filename().string()) && fs::equivalent(parent, dir, ec))
        throw ImportError(in + ": the input has the name of an output of the import in " + dir +
                          ": move it out of the folder or choose another --out");
    }
    // With force the old files stay untouched here; commit() replaces them once the new ones are
    // complete.
    const std::vector<fs::path> old = earlier_outputs(dir);
    if (!old.empty() && !force) tools::replace_earlier_outputs(dir, old, false);  // refuses
  }
  const fs::path parent = fs::path(staging_).parent_path();
  // The parent is empty when dir is a plain relative name; there is then nothing to create.
  if (!parent.empty() && !fs::is_directory(parent, ec)) {
    // Made for this import: a refused one removes them again.
    parents_ = std::make_unique<tools::MadeFolders>(parent.string(), ec);
    if (ec) throw ImportError(dir + ": cannot create the folder: " + ec.message());
  }
  // A staging folder left by an import that was killed outright is removed;
  // one that another import holds is that import's.
  if (fs::exists(fs::symlink_status(staging_, ec))) {
    // symlink_status looks at the link and not at its target, so a link with the staging name is
    // removed as a link, and only a real folder is tested for a lock.
    if (fs::is_directory(fs::symlink_status(staging_, ec)) && !lock_folder(staging_))
      throw ImportError(dir + ": another program is writing in the folder (an import or a qtshare run): "
                        "wait for it to end, or choose another --out");
    fs::remove_all(staging_, ec);
  }
  // Registered before the folder exists, so that a signal arriving just after its creation still
  // removes it.
  remove_on_signal(staging_, true);
  // create_directory returns false without an error when the folder is already there, hence the
  // separate message.
  if (!fs::create_directory(staging_, ec) || ec) {
    keep_on_signal(staging_);
    throw ImportError(dir + ": cannot create the folder: " + (ec ? ec.message() : std::string("it exists")));
  }
  // This is the lock that a second import to the same destination runs into when it finds the
  // staging folder.
  lock_folder(staging_);
}

// Also finishes an abandoned import, since abandon() leaves done_ false. The signal registration
// is dropped last, so a signal during the removal is still covered.
StagedFolder::~StagedFolder() {
  if (done_) return;
  std::error_code ec;
  fs::remove_all(staging_, ec);
  keep_on_signal(staging_);
}

std::string StagedFolder::shown(const std::string& text) const {
  std::string d = dir_;
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  std::string out;
  std::size_t from = 0;
  // The search resumes after each match, so inserted text is not searched again. With dir
  // "a/run/", "a/.run.partial/import.log" becomes "a/run/import.log".
  for (std::size_t at; (at = text.find(staging_, from)) != std::string::npos; from = at + staging_.size())
    out += text.substr(from, at - from) + d;
  return out + text.substr(from);
}

// If the destination does not exist, a single rename puts the whole folder in place at once.
// Otherwise the old outputs go first and the staged entries are moved in one by one. An exception
// on either path leaves done_ false, and the destructor then clears the staging folder.
void StagedFolder::commit() {
  std::error_code ec;
  if (!fs::exists(dir_, ec)) {
    fs::rename(staging_, dir_, ec);
    if (ec) throw ImportError(dir_ + ": cannot put the imported folder in place: " + ec.message());
  } else {
    const std::vector<fs::path> old = earlier_outputs(dir_);
    tools::replace_earlier_outputs(dir_, old, force_);
    // Window folders left empty by the removal go as well; one that still holds other files stays,
    // and move_entries merges into it.
    for (const fs::directory_entry& e : fs::directory_iterator(dir_, ec))
      if (is_window_folder(e.path()) && e.is_directory(ec) && fs::is_empty(e.path(), ec)) fs::remove(e.path(), ec);
    move_entries(staging_, dir_);
    fs::remove_all(staging_, ec);
  }
  done_ = true;
  if (parents_) parents_->keep();
  keep_on_signal(staging_);
  sync_folder(dir_);
  // The parent is flushed too, because the rename of the whole folder is recorded there and not in
  // dir_.
  sync_folder(fs::path(staging_).parent_path().empty() ? "." : fs::path(staging_).parent_path().string());
}

// Works before the destructor: it only moves the named files out, and the rest goes when the
// object is destroyed.
void StagedFolder::abandon(const std::vector<std::string>& keep) {
  std::error_code ec;
  for (const std::string& name : keep) {
    const fs::path from = fs::path(staging_) / name;
    if (!fs::exists(from, ec)) continue;
    // Done inside the loop, so that the destination is created only if there is a staged file to
    // keep.
    fs::create_directories(dir_, ec);
    fs::rename(from, fs::path(dir_) / name, ec);
  }
}

}  // namespace qt::import
