// Running out of memory ends every program the same way, on any thread: the
// allocation message on standard error and exit status 1, never an abort.
#pragma once

namespace qt {

// From now on a failed allocation (operator new, in any thread) removes the
// run's staged outputs, prints "PROGRAM: out of memory ..." and exits with
// status 1.  Call first in main.
void end_run_when_memory_runs_out(const char* program);

}  // namespace qt
