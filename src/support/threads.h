// How many threads a run uses, and how its idle threads wait.
#pragma once

namespace qt {

// The CPUs this process may use: the smallest of its affinity mask, its
// cgroup's CPU quota (rounded up), SLURM_CPUS_PER_TASK and OMP_NUM_THREADS,
// each where it is set, and one per 64 MiB of an address-space limit
// (ulimit -v).  At least 1.
int available_threads();

// Every later parallel region runs on n threads (n >= 1).  Drops an
// OMP_NUM_THREADS that the runtime cannot read first (see below).
void use_threads(int n);

// Takes OMP_NUM_THREADS out of the environment unless it is a list of
// positive counts ("4", "8,2"): given one it cannot read, LLVM's OpenMP
// runtime warns and then, at times, aborts in its first parallel region
// once the count has been set.  available_threads() has already read what
// it could of the value.  The runtime reads the variable at its first call,
// so call this before any OpenMP call.
void drop_unreadable_thread_count();

// The threads the next parallel region may use (1 without OpenMP).
int max_threads();

// Idle OpenMP workers sleep instead of spinning unless OMP_WAIT_POLICY is
// set: spinning workers steal the CPUs that the busy threads of this run, or
// other jobs on a shared node, need.  The runtime reads the policy only when
// it starts, so the program is executed once more with OMP_WAIT_POLICY=passive
// in its environment; when that is not possible (started through the dynamic
// loader, /proc/self/exe not this program) the run goes on as it is.  The
// second start's standard error is /dev/null until restore_standard_error,
// so that the runtime's warnings are printed once.  Call first thing in main,
// after keep_standard_streams, before anything is read or written.
void prefer_passive_wait(char** argv);

// Gives the second start its caller's standard error back.  Call at the
// start of main, before keep_standard_streams.
void restore_standard_error();

}  // namespace qt
