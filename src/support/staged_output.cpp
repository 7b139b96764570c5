#include "support/staged_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "support/fail.h"
#include "support/signal_cleanup.h"

namespace qt {
namespace {

struct Staged {
  std::string final_name;
  std::string partial;
};

// At most a few files a run: the output file and "mergerare.txt".  They are
// the process's, not a value of the run: a stop anywhere (end_run from deep
// in a stage, an allocation failure, a signal) must find them to put them in
// place or remove them.  Every run ends with none staged.
std::vector<Staged>& staged() {
  static std::vector<Staged> files;
  return files;
}

BeforeCommit before_commit = nullptr;  // likewise: the record lands with the staged files

std::string folder_of(const std::string& name) {
  const auto cut = name.find_last_of('/');
  return cut == std::string::npos ? "." : name.substr(0, cut + 1);
}

// Durability of a rename needs the folder's entry on disk as well.
void sync_folder(const std::string& name) {
  const int fd = open(folder_of(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Only a regular file (or a new one) is replaced by renaming: a device such
// as /dev/null or /dev/full, a FIFO or a symbolic link is written as it is,
// so that it stays what it is.
bool replaced_by_renaming(const std::string& name) {
  struct stat st;
  return lstat(name.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

}  // namespace

std::string partial_name(const std::string& name) {
  const auto cut = name.find_last_of('/');
  const std::string folder = cut == std::string::npos ? "" : name.substr(0, cut + 1);
  const std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
  // ".BASE.partial" passes the 255 bytes a file name may have once BASE
  // passes 246: a longer BASE is cut and told apart by its FNV-1a hash.
  if (base.size() + 9 <= 255) return folder + "." + base + ".partial";
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : base) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  char tag[20];
  std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(h));
  return folder + "." + base.substr(0, 200) + "." + tag + ".partial";
}

std::string stage_output(const std::string& name) {
  for (const Staged& s : staged())
    if (s.final_name == name) return s.partial;
  if (!replaced_by_renaming(name)) return name;
  const std::string partial = partial_name(name);
  staged().reserve(4);
  staged().push_back({name, partial});
  remove_on_signal(partial);
  return partial;
}

std::string shown_name(const std::string& path) {
  for (const Staged& s : staged())
    if (s.partial == path) return s.final_name;
  return path;
}

void call_before_commit(BeforeCommit hook) { before_commit = hook; }

std::vector<std::pair<std::string, std::string>> staged_files() {
  std::vector<std::pair<std::string, std::string>> out;
  for (const Staged& s : staged()) out.emplace_back(s.final_name, s.partial);
  return out;
}

void commit_outputs() {
  if (!staged().empty() && before_commit != nullptr) {
    const BeforeCommit hook = before_commit;  // once: a failure in it must not call it again
    before_commit = nullptr;
    hook();
  }
  while (!staged().empty()) {
    const Staged s = staged().front();
    const int fd = open(s.partial.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && fsync(fd) == 0;
    const int sync_error = errno;
    if (fd >= 0) close(fd);
    if (fd < 0 && errno == ENOENT) {  // staged but never written: nothing to put in place
      keep_on_signal(s.partial);
      staged().erase(staged().begin());
      continue;
    }
    if (!synced || std::rename(s.partial.c_str(), s.final_name.c_str()) != 0)
      fail("cannot put the output file '" + s.final_name + "' in place: " +
           std::strerror(synced ? errno : sync_error));
    keep_on_signal(s.partial);
    sync_folder(s.final_name);
    staged().erase(staged().begin());
  }
}

void discard_outputs() {
  before_commit = nullptr;
  for (const Staged& s : staged()) {
    unlink(s.partial.c_str());
    keep_on_signal(s.partial);
  }
  staged().clear();
}

std::string FileWriteFailure::message() const {
  return file + ": cannot " + doing + ": " + std::strerror(reason);
}

FileWriteFailure write_whole_files(const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<std::string> written;  // the name each text went to
  auto failure = [&](std::size_t k, const char* doing, std::size_t from) {
    FileWriteFailure f{files[k].first, doing, errno};
    for (std::size_t j = from; j < written.size(); ++j)
      if (written[j] != files[j].first) unlink(written[j].c_str());
    for (const std::string& w : written) keep_on_signal(w);
    return f;
  };
  for (std::size_t k = 0; k < files.size(); ++k) {
    const auto& [name, text] = files[k];
    const std::string to = replaced_by_renaming(name) ? partial_name(name) : name;
    if (to != name) remove_on_signal(to);
    std::FILE* f = std::fopen(to.c_str(), "wb");
    if (f == nullptr) {
      const int reason = errno;
      keep_on_signal(to);
      errno = reason;
      return failure(k, "create it", 0);
    }
    written.push_back(to);
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0 &&
              (fsync(fileno(f)) == 0 || errno == EINVAL);  // a device or FIFO cannot be synced
    const int reason = errno;
    if (std::fclose(f) != 0) ok = false;
    else errno = reason;
    if (!ok) return failure(k, "write it", 0);
  }
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (written[k] == files[k].first) continue;
    if (std::rename(written[k].c_str(), files[k].first.c_str()) != 0) return failure(k, "put it in place", k);
    keep_on_signal(written[k]);
    sync_folder(files[k].first);
  }
  return {};
}

}  // namespace qt
