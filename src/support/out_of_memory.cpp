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
thread_local int catching = 0;  // CatchOutOfMemory alive on this thread

// Called by operator new when it cannot allocate; it must not allocate
// itself.  The process ends here rather than unwinding, because a worker
// thread of a parallel region cannot pass an exception out of it.
void out_of_memory() {
  if (catching > 0) throw std::bad_alloc();
  discard_outputs();
  std::fflush(stdout);
  const char* rest =
      ": out of memory: the run needs more memory than this process may use; use a smaller block, "
      "fewer markers per run, or a machine with more memory\n";
  const ssize_t a = write(2, program_name, std::strlen(program_name));
  const ssize_t b = write(2, rest, std::strlen(rest));
  (void)a;
  (void)b;
  std::_Exit(1);
}

}  // namespace

CatchOutOfMemory::CatchOutOfMemory() { ++catching; }
CatchOutOfMemory::~CatchOutOfMemory() { --catching; }

void end_run_when_memory_runs_out(const char* program) {
  program_name = program;
  std::set_new_handler(out_of_memory);
}

}  // namespace qt
