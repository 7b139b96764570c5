#include "support/threads.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "support/cgroup.h"
#include "support/streams.h"

namespace qt {
namespace {

// The descriptor of the caller's standard error across the re-execution.
const char* const kSavedStderr = "QTSHARE_SAVED_STDERR";

// A positive whole number at the start of s (OMP_NUM_THREADS may list one
// count per nesting level: the first is the outer one), or 0.
int leading_count(const char* s) {
  if (s == nullptr) return 0;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  if (end == s || errno != 0 || v < 1) return 0;
  return static_cast<int>(std::min<long>(v, INT_MAX));
}

int affinity_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  return CPU_COUNT(&set);
}

// CPUs allowed by a quota of `quota` microseconds in every `period`.
int quota_cpus(double quota, double period) {
  if (!(quota > 0) || !(period > 0)) return 0;
  return static_cast<int>(std::max(1.0, std::ceil(quota / period)));
}

// The tightest CPU quota on the path from this process's cgroup to the
// root: cgroup v2 (cpu.max: "QUOTA PERIOD" or "max PERIOD"), else v1
// (cpu.cfs_quota_us, -1 for none, and cpu.cfs_period_us).
int cgroup_cpus() {
  int best = 0;
  for (const CgroupDir& d : cgroup_dirs("cpu")) {
    int n = 0;
    if (d.v2) {
      std::ifstream f(d.path + "/cpu.max");
      std::string q;
      double period = 0;
      if (f >> q >> period && q != "max") n = quota_cpus(std::atof(q.c_str()), period);
    } else {
      std::ifstream fq(d.path + "/cpu.cfs_quota_us"), fp(d.path + "/cpu.cfs_period_us");
      double quota = 0, period = 0;
      if (fq >> quota && fp >> period) n = quota_cpus(quota, period);
    }
    if (n > 0 && (best == 0 || n < best)) best = n;
  }
  return best;
}

// Under an address-space limit (ulimit -v) every thread costs its stack and a
// malloc arena of address space whether it is used or not: one thread per
// 64 MiB of the limit, so that the threads can be made and a real shortage
// of memory ends with the out-of-memory message instead.
int address_space_threads() {
  struct rlimit r;
  if (getrlimit(RLIMIT_AS, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return 0;
  constexpr rlim_t kPerThread = rlim_t{64} << 20;
  return static_cast<int>(std::clamp<rlim_t>(r.rlim_cur / kPerThread, 1, INT_MAX));
}

}  // namespace

int available_threads() {
  int n = affinity_cpus();
  if (n < 1) n = static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
  for (const int limit : {cgroup_cpus(), leading_count(std::getenv("SLURM_CPUS_PER_TASK")),
                          leading_count(std::getenv("OMP_NUM_THREADS")), address_space_threads()})
    if (limit > 0) n = std::min(n, limit);
  return std::max(n, 1);
}

void drop_unreadable_thread_count() {
  const char* s = std::getenv("OMP_NUM_THREADS");
  if (s == nullptr) return;
  // Counts separated by commas: digits with blanks around them, not 0.
  bool readable = true, digits = false, ended = false, nonzero = false;
  for (const char* c = s;; ++c) {
    if (*c >= '0' && *c <= '9') {
      if (ended) readable = false;  // "4 4": two numbers in one place
      digits = true;
      nonzero = nonzero || *c != '0';
    } else if (*c == ' ' || *c == '\t') {
      ended = digits;
    } else if (*c == ',' || *c == '\0') {
      readable = readable && digits && nonzero;
      digits = ended = nonzero = false;
      if (*c == '\0') break;
    } else {
      readable = false;
    }
  }
  if (!readable) unsetenv("OMP_NUM_THREADS");
}

void use_threads(int n) {
  drop_unreadable_thread_count();
#ifdef _OPENMP
  omp_set_num_threads(std::max(n, 1));
#else
  (void)n;
#endif
}

int max_threads() {
#ifdef _OPENMP
  return omp_get_max_threads();
#else
  return 1;
#endif
}

namespace {

// The file that holds this code, from the process's memory map: the program
// as the kernel started it, unless it was started through the dynamic
// loader (ld.so PROGRAM), where /proc/self/exe is the loader.
bool proc_self_exe_is_this_program() {
  struct stat exe, code;
  if (stat("/proc/self/exe", &exe) != 0) return false;
  const auto here = reinterpret_cast<std::uintptr_t>(&proc_self_exe_is_this_program);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::uintptr_t from = 0, to = 0;
    if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR, &from, &to) != 2 || here < from || here >= to) continue;
    const auto slash = line.find('/');
    if (slash == std::string::npos) return false;
    const std::string path = line.substr(slash);
    return stat(path.c_str(), &code) == 0 && code.st_dev == exe.st_dev && code.st_ino == exe.st_ino;
  }
  return false;
}

}  // namespace

void prefer_passive_wait(char** argv) {
#ifdef _OPENMP
  if (std::getenv("OMP_WAIT_POLICY") != nullptr) return;
  // The re-execution must start this program again, with its arguments:
  // through the loader, or where /proc/self/exe names another file, the run
  // goes on with the runtime's own waiting.
  if (!proc_self_exe_is_this_program()) return;
  if (setenv("OMP_WAIT_POLICY", "passive", 1) != 0) return;
  if (standard_output_was_closed()) setenv(kClosedOutputMark, "1", 1);
  // The runtime's warnings about the environment (a bad OMP_NUM_THREADS) were
  // printed when this start loaded it: the second start's copies go to
  // /dev/null, and its standard error comes back in main (restore_standard_error).
  const int saved = fcntl(2, F_DUPFD, 10);
  const int null = open("/dev/null", O_WRONLY);
  if (saved >= 0 && null >= 0 && dup2(null, 2) == 2) {
    char fd[16];
    std::snprintf(fd, sizeof fd, "%d", saved);
    setenv(kSavedStderr, fd, 1);
  }
  if (null >= 0) close(null);
  execv("/proc/self/exe", argv);
  // Still here: the program could not be executed again.  The variables are
  // taken back so that programs this one starts see the caller's setting.
  if (saved >= 0) {
    dup2(saved, 2);
    close(saved);
  }
  unsetenv(kSavedStderr);
  unsetenv(kClosedOutputMark);
  unsetenv("OMP_WAIT_POLICY");
#else
  (void)argv;
#endif
}

void restore_standard_error() {
  const char* fd = std::getenv(kSavedStderr);
  if (fd == nullptr) return;
  const int saved = leading_count(fd);
  if (saved > 2 && dup2(saved, 2) == 2) close(saved);
  unsetenv(kSavedStderr);
}

}  // namespace qt
