// What a thread's wait costs in the estimation's parallel work: the time from
// one phase to the next of run_phases (src/support/phases.h) when every chunk
// is empty, and the time of an empty OpenMP region, both with idle threads
// sleeping as in qtshare (OMP_WAIT_POLICY=passive).  Prints microseconds per
// phase and per region at 2, 4, 8 and all threads, and the load.
//
//   qtshare-phase-bench [phases [regions]]
#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "benchclock.h"
#include "support/phases.h"
#include "support/threads.h"

namespace {

std::string load() {
  std::ifstream f("/proc/loadavg");
  std::string a, b, c;
  f >> a >> b >> c;
  return a + " " + b + " " + c;
}

}  // namespace

int main(int argc, char** argv) {
  qt::restore_standard_error();   // the second start's figures go where the first start's would
  qt::prefer_passive_wait(argv);  // idle workers sleep, as in qtshare
  const int phases = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int regions = argc > 2 ? std::atoi(argv[2]) : 2000;
  const int most = qt::available_threads();
  std::printf("load before %s; %d phases, %d regions\n", load().c_str(), phases, regions);
  for (int threads : {2, 4, 8, most}) {
    if (threads > most) continue;
    qt::use_threads(threads);
    // A chunk per thread and phase, each doing nothing but being taken.
    std::uint64_t taken = 0;
    const double t0 = qt::bench::wall_now();
    qt::run_phases(
        threads, [&](std::uint32_t) { return static_cast<std::uint32_t>(threads); },
        [&](std::uint32_t, std::uint32_t, int) {},
        [&](std::uint32_t phase) {
          ++taken;
          return phase < static_cast<std::uint32_t>(phases);
        });
    const double t1 = qt::bench::wall_now();
    for (int r = 0; r < regions; ++r) {
#pragma omp parallel num_threads(threads)
      {
        if (omp_get_thread_num() == 0) ++taken;
      }
    }
    const double t2 = qt::bench::wall_now();
    std::printf("%2d threads: %7.2f us a phase, %7.2f us an empty region (%llu)\n", threads,
                1e6 * (t1 - t0) / phases, 1e6 * (t2 - t1) / regions, static_cast<unsigned long long>(taken));
  }
  std::printf("load after %s\n", load().c_str());
  return 0;
}
