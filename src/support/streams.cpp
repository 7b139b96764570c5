#include "support/streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qt {

void keep_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open returns the lowest free descriptor: this one.
    const int got = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (got != fd && got >= 0) close(got);
  }
}

bool flush_standard_output(const char* program) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int reason = errno;
  if (flushed && !std::ferror(stdout)) return true;
  if (reason != 0)
    std::fprintf(stderr, "%s: standard output could not be written: %s\n", program, std::strerror(reason));
  else
    std::fprintf(stderr, "%s: standard output could not be written\n", program);
  return false;
}

}  // namespace qt
