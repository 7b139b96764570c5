// Runs qtshare's stages in-process on an analysis folder and prints, per
// stage, wall and CPU time and the peak resident memory so far, then the EM
// iterations per block and join and the thread count.  The files it leaves
// are those of a normal run (the final prompt is skipped).
//
//   qtshare-stage-bench DIR
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "benchclock.h"
#include "driver/run.h"
#include "estimation/emstats.h"
#include "support/run_parameters.h"
#include "support/threads.h"

namespace {

using qt::bench::cpu_now;
using qt::bench::peak_rss_mb;
using qt::bench::wall_now;

// Times every stage of the run.
class StageTimer : public qt::RunHooks {
 public:
  void stage(const char* name, const std::function<void()>& body) override {
    const double w = wall_now(), c = cpu_now();
    body();
    std::fprintf(stderr, "stage %-12s wall %9.3f s  cpu %9.3f s  peak RSS %8.1f MB\n", name,
                 wall_now() - w, cpu_now() - c, peak_rss_mb());
  }
  void input(const qt::Sample& s, const qt::RunParameters& p) override {
    std::fprintf(stderr, "families %d  markers %d  max offspring %d  permutations %d\n", s.families, p.nmarker,
                 s.maxnumch, p.permu);
  }
  void estimated(const qt::EmStats& iterations) override { em = iterations; }
  bool final_prompt() const override { return false; }
  qt::EmStats em;
};

void print_iterations(const char* what, const std::vector<int>& it) {
  if (it.empty()) return;
  const int lo = *std::min_element(it.begin(), it.end());
  const int hi = *std::max_element(it.begin(), it.end());
  double sum = 0;
  for (int x : it) sum += x;
  std::fprintf(stderr, "EM iterations %-6s count %4zu  min %3d  mean %6.1f  max %3d\n", what, it.size(), lo,
               sum / static_cast<double>(it.size()), hi);
}

}  // namespace

int main(int argc, char** argv) {
  qt::restore_standard_error();   // the second start's figures go where the first start's would
  qt::prefer_passive_wait(argv);  // idle workers sleep, as in qtshare
  if (argc != 2 || chdir(argv[1]) != 0) {
    std::fprintf(stderr, "usage: qtshare-stage-bench DIR  (an analysis folder)\n");
    return 2;
  }
  int threads = 1;
#ifdef _OPENMP
  threads = omp_get_max_threads();
#endif
  std::fprintf(stderr, "folder %s  threads %d\n", argv[1], threads);
  const double start = wall_now(), cpu_start = cpu_now();
  StageTimer timer;
  const int status = qt::run(timer);
  std::fprintf(stderr, "whole run    wall %9.3f s  cpu %9.3f s  peak RSS %8.1f MB\n", wall_now() - start,
               cpu_now() - cpu_start, peak_rss_mb());
  print_iterations("blocks", timer.em.block);
  print_iterations("joins", timer.em.join);
  return status;
}
