#include "support/staged_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "support/fail.h"

namespace qt {
namespace {

struct Staged {
  std::string final_name;
  std::string partial;
};

// At most a few files a run: the output file and "mergerare.txt".
std::vector<Staged>& staged() {
  static std::vector<Staged> files;
  return files;
}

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

}  // namespace

std::string stage_output(const std::string& name) {
  for (const Staged& s : staged())
    if (s.final_name == name) return s.partial;
  // Only a regular file (or a new one) is replaced by renaming: a device such
  // as /dev/null or /dev/full, a FIFO or a symbolic link is written as it is,
  // so that it stays what it is.
  struct stat st;
  if (lstat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return name;
  const auto cut = name.find_last_of('/');
  const std::string partial = cut == std::string::npos
                                  ? "." + name + ".partial"
                                  : name.substr(0, cut + 1) + "." + name.substr(cut + 1) + ".partial";
  staged().reserve(4);
  staged().push_back({name, partial});
  return partial;
}

std::string shown_name(const std::string& path) {
  for (const Staged& s : staged())
    if (s.partial == path) return s.final_name;
  return path;
}

void commit_outputs() {
  while (!staged().empty()) {
    const Staged s = staged().front();
    const int fd = open(s.partial.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && fsync(fd) == 0;
    const int sync_error = errno;
    if (fd >= 0) close(fd);
    if (fd < 0 && errno == ENOENT) {  // staged but never written: nothing to put in place
      staged().erase(staged().begin());
      continue;
    }
    if (!synced || std::rename(s.partial.c_str(), s.final_name.c_str()) != 0)
      fail("cannot put the output file '" + s.final_name + "' in place: " +
           std::strerror(synced ? errno : sync_error));
    sync_folder(s.final_name);
    staged().erase(staged().begin());
  }
}

void discard_outputs() {
  for (const Staged& s : staged()) unlink(s.partial.c_str());
  staged().clear();
}

}  // namespace qt
