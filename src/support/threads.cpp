#include "support/threads.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "support/cgroup.h"

namespace qt {
namespace {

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

void use_threads(int n) {
#ifdef _OPENMP
  omp_set_num_threads(std::max(n, 1));
#else
  (void)n;
#endif
}

void prefer_passive_wait(char** argv) {
#ifdef _OPENMP
  if (std::getenv("OMP_WAIT_POLICY") != nullptr) return;
  if (setenv("OMP_WAIT_POLICY", "passive", 1) != 0) return;
  execv("/proc/self/exe", argv);
  // Still here: the program could not be executed again.  The variable is
  // taken back so that programs this one starts see the caller's setting.
  unsetenv("OMP_WAIT_POLICY");
#else
  (void)argv;
#endif
}

}  // namespace qt
