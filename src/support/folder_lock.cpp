#include "support/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <utility>
#include <vector>

#include "support/fail.h"

namespace qt {

bool lock_folder(const std::string& folder) {
  // Folders this process holds already (by device and inode): a second open
  // of one would conflict with the process's own lock.
  // collect locks the folders it reads from several threads.
  static std::vector<std::pair<dev_t, ino_t>> held;
  static std::mutex guard;
  const std::lock_guard<std::mutex> hold(guard);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  struct stat st;
  if (fstat(fd, &st) == 0 && std::find(held.begin(), held.end(), std::make_pair(st.st_dev, st.st_ino)) != held.end()) {
    close(fd);
    return true;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {  // kept open: the lock lasts as long as the process
    held.emplace_back(st.st_dev, st.st_ino);
    return true;
  }
  const int reason = errno;
  close(fd);
  return reason != EWOULDBLOCK;
}

void lock_run_folder() {
  // The run's own open of parameters reports an unreadable folder.
  if (!lock_folder("."))
    fail("another qtshare run is working in this folder; wait for it to end, or run in a copy of the folder");
}

}  // namespace qt
