/*
 * Fills gaps among descriptors 0 to 2 and reports output that never reached standard output. A
 * closed standard output is remembered in output_closed, because writes to the /dev/null put in
 * its place succeed and leave no stdio error for the later checks to find.
 */
#include "support/streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qt {
namespace {

// The state of the process's own standard output, which every run shares.
bool output_closed = false;
std::string last_message;

}  // namespace

void keep_standard_streams() {
  if (std::getenv(kClosedOutputMark) != nullptr) {  // so found by the start before a re-execution
    output_closed = true;
    unsetenv(kClosedOutputMark);
  }
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == 1) output_closed = true;
    // open returns the lowest free descriptor: this one.
    const int got = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    // Another number comes back only when an earlier open failed and left a lower descriptor free.
    if (got != fd && got >= 0) close(got);
  }
}

bool standard_output_was_closed() { return output_closed; }

bool flush_standard_output(const char* program) {
  if (output_closed) {
    std::fprintf(stderr, "%s: standard output could not be written: it was closed\n", program);
    return false;
  }
  // Cleared so that a stale errno is not printed as the reason: the stream's error flag may date
  // from an earlier write while this flush succeeds, and then the message gives none.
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

void print_message(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  last_message = text;
}

void repeat_unwritten_message() {
  if (last_message.empty()) return;
  const bool unwritten = std::fflush(stdout) != 0 || std::ferror(stdout) || output_closed;
  if (unwritten) std::fputs(last_message.c_str(), stderr);
}

}  // namespace qt
