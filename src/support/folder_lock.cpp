#include "support/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "support/fail.h"

namespace qt {

bool lock_folder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;  // kept open: the lock lasts as long as the process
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
