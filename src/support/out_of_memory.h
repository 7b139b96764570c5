// Running out of memory ends every program the same way, on any thread: the
// allocation message on standard error and exit status 1, never an abort.
#pragma once

namespace qt {

// From now on a failed allocation (operator new, in any thread) removes the
// run's staged outputs, prints "PROGRAM: out of memory: ...; ADVICE" and
// exits with status 1.  Call first in main.
void end_run_when_memory_runs_out(
    const char* program, const char* advice = "use a smaller block, fewer markers per run, or a machine with more memory");

// While alive on a thread, a failed allocation there throws std::bad_alloc
// instead, so that the code around it can say what ran out (a block, a
// family).  Only for code that catches it before leaving a parallel region.
class CatchOutOfMemory {
 public:
  CatchOutOfMemory();
  ~CatchOutOfMemory();
  CatchOutOfMemory(const CatchOutOfMemory&) = delete;
  CatchOutOfMemory& operator=(const CatchOutOfMemory&) = delete;
};

}  // namespace qt
