#include "support/out_of_memory.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "support/staged_output.h"

namespace qt {
namespace {

const char* program_name = "qtshare";
const char* what_to_do = "";
thread_local int catching = 0;  // CatchOutOfMemory alive on this thread

std::atomic_flag ending = ATOMIC_FLAG_INIT;  // set by the first thread that ends the run

// Appends text to the message in buf (of size n) at *used, cut at its end.
void append(char* buf, std::size_t n, std::size_t* used, const char* text) {
  const std::size_t len = std::strlen(text);
  const std::size_t room = n - *used;
  const std::size_t take = len < room ? len : room;
  std::memcpy(buf + *used, text, take);
  *used += take;
}

// Called by operator new when it cannot allocate; it must not allocate
// itself.  The process ends here rather than unwinding, because a worker
// thread of a parallel region cannot pass an exception out of it.  When
// several threads run out at once, the first ends the run and the others
// wait for the end: one message, written with one write so that nothing
// else on standard error cuts into it.
void out_of_memory() {
  if (catching > 0) throw std::bad_alloc();
  if (ending.test_and_set()) {
    for (;;) pause();
  }
  discard_outputs();
  std::fflush(stdout);
  char message[1024];
  std::size_t used = 0;
  append(message, sizeof message - 1, &used, program_name);
  append(message, sizeof message - 1, &used, ": out of memory: the run needs more memory than this process may use; ");
  append(message, sizeof message - 1, &used, what_to_do);
  message[used++] = '\n';
  const ssize_t written = write(2, message, used);
  (void)written;
  std::_Exit(1);
}

}  // namespace

CatchOutOfMemory::CatchOutOfMemory() { ++catching; }
CatchOutOfMemory::~CatchOutOfMemory() { --catching; }

void end_run_when_memory_runs_out(const char* program, const char* advice) {
  program_name = program;
  what_to_do = advice;
  std::set_new_handler(out_of_memory);
}

}  // namespace qt
