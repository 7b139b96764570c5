#include "support/out_of_memory.h"

#include <unistd.h>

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

// Called by operator new when it cannot allocate; it must not allocate
// itself.  The process ends here rather than unwinding, because a worker
// thread of a parallel region cannot pass an exception out of it.
void out_of_memory() {
  if (catching > 0) throw std::bad_alloc();
  discard_outputs();
  std::fflush(stdout);
  const char* rest = ": out of memory: the run needs more memory than this process may use; ";
  const ssize_t a = write(2, program_name, std::strlen(program_name));
  const ssize_t b = write(2, rest, std::strlen(rest));
  const ssize_t c = write(2, what_to_do, std::strlen(what_to_do));
  const ssize_t d = write(2, "\n", 1);
  (void)a;
  (void)b;
  (void)c;
  (void)d;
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
