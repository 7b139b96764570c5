// Sharing-test benchmark on simulated resolved haplotypes: founders are
// mosaics of a pool of ancestral haplotypes with mutation, offspring receive
// whole parental haplotypes (no meiotic crossover, as after phase
// resolution), traits carry an additive effect and are centred.  Prints
// figures; it checks nothing but bit-identity.
//
//   qtshare-sharing-bench [M] [L] [X] [F] [T] [--seed S]    (default: M L)
//
// M: 300 trios x 60 markers, 1000 permutations: the plain scans against the
//    fast scores, and the whole test plain against fast (all threads).
// L: 2000 trios x 200 markers, 10000 permutations: the test with 1 thread
//    and with all threads.
// X: 5000 families of 1-3 offspring x 300 markers, 10000 permutations: the
//    test with all threads and its peak memory (run it alone: the peak
//    resident size is the process's).
// F: the swept sharing scores on one thread at 1000, 2000, 5000 and 10000
//    families of 1-3 offspring x 300 markers, the exponent of a power law
//    fitted to them, the same with all threads, the step-by-step kernel at
//    1000 and 2000 for scale, and the points the certified test (1000
//    permutations, all threads) had to recompute step by step; then 20 trios
//    at 2500, 5000 and 10000 markers.
// T: 10000 families of 1-3 offspring x 300 markers, 10000 permutations: the
//    test with all threads against the test on the step-by-step kernel's
//    scores, bit for bit.
//
// Every test run prints how many points the swept scores gave exactly (the
// step-by-step bits), and how many the certified test recomputed; L, X and
// T also time the step-by-step scores at one point both ways.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "benchclock.h"
#include "association/components.h"
#include "association/permutation.h"
#include "reference/plain_sharing.h"
#include "association/roles.h"
#include "association/sharing.h"
#include "association/sharing_certified.h"
#include "association/sharing_sweep.h"
#include "association/test_stage.h"
#include "driver/input.h"
#include "driver/run.h"
#include "generator.h"
#include "support/run_parameters.h"
#include "support/threads.h"

namespace {

using namespace qt;

using bench::cpu_now;
using bench::peak_rss_mb;
using bench::wall_now;

void set_threads(int t) {
#ifdef _OPENMP
  omp_set_num_threads(t);
#else
  (void)t;
#endif
}

struct Timing {
  double wall = 0, cpu = 0;
};

template <class F>
Timing timed(F f) {
  const double w = wall_now(), c = cpu_now();
  f();
  return {wall_now() - w, cpu_now() - c};
}

// The fastest of `times` runs (the first one warms the threads up).
template <class F>
Timing best_of(int times, F f) {
  Timing best{1e300, 1e300};
  for (int i = 0; i < times; ++i) {
    const Timing t = timed(f);
    if (t.wall < best.wall) best = t;
  }
  return best;
}

// Installs a simulated sample's true haplotypes as the resolved tables.
Sample smp;             // the installed sample
RunParameters params;  // its markers, analysis points and permutations

MarkerMap marker_map() { return MarkerMap{params.nmarker, params.mdist, params.npoint, params.loc1}; }

void install(int families, int kids_min, int kids_max, int markers, double multiallelic, int permutations,
             unsigned long long seed) {
  gen::Design d;
  d.families = families;
  d.offspring_min = kids_min;
  d.offspring_max = kids_max;
  d.markers = markers;
  d.multiallelic_share = multiallelic;
  d.max_alleles = 4;
  d.recombination = 0;
  d.effect = 0.3;
  d.effect_marker = markers / 2;
  d.seed = seed;
  const gen::Sample s = gen::simulate(d);
  const int n = markers;
  params = RunParameters{};
  params.nmarker = n;
  params.numall = ivector(1, n);
  params.mdist = dvector(1, n);
  for (int m = 1; m <= n; ++m) {
    params.numall[m] = s.markers[m - 1].alleles;
    params.mdist[m] = static_cast<double>(s.markers[m - 1].position) / 100000;
  }
  set_points(params);
  IVector numch = ivector(1, families);
  for (int i = 1; i <= families; ++i) numch[i] = static_cast<int>(s.families[i - 1].offspring.size());
  smp = make_sample(numch, n);
  for (int i = 1; i <= smp.families; ++i) {
    const gen::Family& f = s.families[i - 1];
    for (int m = 1; m <= n; ++m) {
      smp.father1[i][m] = f.father.hap1[m - 1];
      smp.father2[i][m] = f.father.hap2[m - 1];
      smp.mother1[i][m] = f.mother.hap1[m - 1];
      smp.mother2[i][m] = f.mother.hap2[m - 1];
    }
    for (int k = 1; k <= smp.numch[i]; ++k) {
      const gen::Person& c = f.offspring[k - 1];
      for (int m = 1; m <= n; ++m) {
        smp.child1[i][k][m] = c.hap1[m - 1];
        smp.child2[i][k][m] = c.hap2[m - 1];
      }
      smp.y[i][k] = c.trait;
    }
  }
  centre_traits(smp);
  params.permu = permutations;
}

struct Outcome {
  std::vector<double> pvalue;
  double overall = 0;
  bool operator==(const Outcome& o) const {
    if (pvalue.size() != o.pvalue.size() || std::memcmp(&overall, &o.overall, sizeof overall) != 0)
      return false;
    return std::memcmp(pvalue.data(), o.pvalue.data(), pvalue.size() * sizeof(double)) == 0;
  }
};

template <class Test>
Outcome run_test(Test t) {
  UniformStream random;
  DVector pv = dvector(1, params.nmarker);
  Outcome o;
  o.overall = t(smp, pv, random);
  for (int p = 1; p <= params.nmarker; ++p) o.pvalue.push_back(pv[p]);
  return o;
}

// The program's test and the plain one on the installed markers.
double fast_test(const Sample& s, DRow pv, UniformStream& random) {
  PermutationOptions options;
  options.permu = params.permu;
  return certified_test(s, role_haplotypes(s, marker_map()), options, random, pv).overall;
}
double plain_test(const Sample& s, DRow pv, UniformStream& random) {
  return plain::test(s, marker_map(), params.permu, random, pv);
}

// The test on the step-by-step kernel's scores, as before the sweeps.
double stepwise_test(const Sample& s, DRow pv, UniformStream& random) {
  const RoleHaplotypes set = role_haplotypes(s, marker_map());
  const Components c = family_components(s, set, sharing_scores(set), params.npoint);
  const std::vector<double> stat = observed_statistics(c);
  double maxstat = -1000;
  for (double t : stat)
    if (t > maxstat) maxstat = t;
  return permutation_pvalues(c, stat, maxstat, params.permu, random, pv);
}

// The plain scans' scores in the fast table's layout.
std::vector<double> plain_scores(const RoleHaplotypes& set) {
  std::vector<double> out(static_cast<std::size_t>(params.npoint) * set.count, 0.0);
  plain::Roles r = plain::roles(smp, params.nmarker);
  plain::Scores s = plain::score_tables(smp.families, smp.maxnumch);
  for (int p = 1; p <= params.npoint; ++p) {
    plain::scores_at(set.map, p, r, s, smp.numch);
    double* row = out.data() + static_cast<std::size_t>(p - 1) * set.count;
    for (int j = 1; j <= smp.families; ++j) {
      for (int k = 1; k <= smp.numch[j]; ++k) {
        const RoleIds& id = set.of(j, k);
        row[id[Tf]] = s.Tf[j][k];
        row[id[Nf]] = s.Nf[j][k];
        row[id[Tm]] = s.Tm[j][k];
        row[id[Nm]] = s.Nm[j][k];
      }
    }
  }
  return out;
}

// Wall time of each step of the test on the installed sample.
void print_steps(const char* label) {
  RoleHaplotypes set;
  std::vector<double> score, stat;
  Components c;
  DVector pv = dvector(1, params.nmarker);
  UniformStream random;
  const Timing a = timed([&] { set = role_haplotypes(smp, marker_map()); });
  const Timing w = timed([&] { score = swept_scores(set).score; });
  const Timing b = timed([&] { score = sharing_scores(set); });
  const Timing d = timed([&] { c = family_components(smp, set, score, params.npoint); });
  const Timing e = timed([&] { stat = observed_statistics(c); });
  const Timing f = timed([&] { permutation_pvalues(c, stat, 0, params.permu, random, pv); });
  std::printf(
      "    %-10s roles %8.4f s  swept scores %8.4f s  step-by-step scores %8.4f s  components %8.4f s  "
      "statistics %8.4f s  permutations %8.4f s\n",
      label, a.wall, w.wall, b.wall, d.wall, e.wall, f.wall);
}

// The certified test on the installed sample: its time and what it had to
// recompute step by step.
void print_certified(const char* label) {
  const RoleHaplotypes set = role_haplotypes(smp, marker_map());
  CertifiedRun how;
  DVector pv = dvector(1, params.nmarker);
  UniformStream random;
  PermutationOptions options;
  options.permu = params.permu;
  const Timing t = timed([&] { certified_test(smp, set, options, random, pv, &how); });
  std::printf(
      "  certified test (%s): %8.3f s; swept %s, %d of %d points exact, %d recomputed step by step (%d through "
      "the orders), %d permutation pass%s\n",
      label, t.wall, how.swept ? "yes" : "NO", how.exact_points, params.npoint, how.recomputed, how.by_orders,
      how.rounds, how.rounds == 1 ? "" : "es");
}

// The step-by-step scores at one point, as a certified test recomputes an
// undecided one: through the sweeps' orders and by the kernel, bit for bit.
void print_one_point() {
  const RoleHaplotypes set = role_haplotypes(smp, marker_map());
  const std::vector<int> point{params.npoint / 3 + 1};
  std::vector<double> a(static_cast<std::size_t>(params.npoint) * set.count, 0.0), b = a;
  const Timing o = timed([&] { stepwise_scores_at(set, point, a); });
  const Timing k = timed([&] { sharing_scores_at(set, point, b); });
  const std::size_t at = static_cast<std::size_t>(point[0] - 1) * set.count;
  const bool same = std::memcmp(a.data() + at, b.data() + at, set.count * sizeof(double)) == 0;
  std::printf(
      "  one point step by step (%d threads): through the orders %8.3f s, kernel %8.3f s; bit-identical: %s; "
      "the orders %s\n",
      max_threads(), o.wall, k.wall, same ? "yes" : "NO", stepwise_pays(set, 1) ? "chosen" : "not chosen");
}

// Swept scores on one thread against the number of families, with a power
// law fitted by least squares on the logarithms.
void bench_families(unsigned long long seed) {
  const int threads = max_threads();
  const int sizes[] = {1000, 2000, 5000, 10000};
  std::vector<double> lx, ly;
  std::printf("F: swept sharing scores, 1 thread, families of 1-3 offspring x 300 markers\n");
  for (int families : sizes) {
    install(families, 1, 3, 300, 0.1, 1000, seed);
    const RoleHaplotypes set = role_haplotypes(smp, marker_map());
    set_threads(1);
    std::vector<double> swept;
    const Timing t = best_of(3, [&] { swept = swept_scores(set).score; });
    std::printf("  %5d families, %5d distinct haplotypes: swept %8.3f s (cpu %8.3f s)", families, set.count,
                t.wall, t.cpu);
    if (families <= 2000) {
      const Timing k = timed([&] { sharing_scores(set); });
      std::printf("   step-by-step kernel %8.3f s", k.wall);
    }
    set_threads(threads);
    const Timing tn = best_of(3, [&] { swept = swept_scores(set).score; });
    std::printf("   %d threads %8.3f s   peak RSS %.0f MB\n", threads, tn.wall, peak_rss_mb());
    print_certified("1000 permutations, all threads");
    lx.push_back(std::log(families));
    ly.push_back(std::log(t.wall));
  }
  double mx = 0, my = 0;
  for (std::size_t i = 0; i < lx.size(); ++i) {
    mx += lx[i] / lx.size();
    my += ly[i] / ly.size();
  }
  double sxy = 0, sxx = 0;
  for (std::size_t i = 0; i < lx.size(); ++i) {
    sxy += (lx[i] - mx) * (ly[i] - my);
    sxx += (lx[i] - mx) * (lx[i] - mx);
  }
  std::printf("  fitted exponent (time ~ families^k): k = %.2f\n", sxy / sxx);
  std::printf("F: swept sharing scores, 1 thread, 20 trios\n");
  for (int markers : {2500, 5000, 10000}) {
    install(20, 1, 1, markers, 0, 1000, seed);
    const RoleHaplotypes set = role_haplotypes(smp, marker_map());
    set_threads(1);
    const Timing t = best_of(3, [&] { swept_scores(set); });
    const Timing k = timed([&] { sharing_scores(set); });
    set_threads(threads);
    std::printf("  %5d markers: swept %8.3f s   step-by-step kernel %8.3f s\n", markers, t.wall, k.wall);
  }
}

void bench_M(unsigned long long seed) {
  install(300, 1, 1, 60, 0, 1000, seed);
  const int threads = max_threads();
  const RoleHaplotypes set = role_haplotypes(smp, marker_map());
  std::printf(
      "M: %d trios x %d markers, %d permutations, %d distinct haplotypes; %d threads of %u hardware\n",
      smp.families, params.nmarker, params.permu, set.count, threads, std::thread::hardware_concurrency());
  std::vector<double> plain, fast;
  const Timing tp = timed([&] { plain = plain_scores(set); });
  const Timing tf = best_of(10, [&] { fast = sharing_scores(role_haplotypes(smp, marker_map())); });
  const bool same = plain.size() == fast.size() &&
                    std::memcmp(plain.data(), fast.data(), plain.size() * sizeof(double)) == 0;
  std::printf("  sharing scores     plain %9.3f s   fast %9.5f s   speedup %7.0fx   bit-identical: %s\n",
              tp.wall, tf.wall, tp.wall / tf.wall, same ? "yes" : "NO");
  Outcome po, fo;
  const Timing sp = timed([&] { po = run_test(plain_test); });
  const Timing sf = best_of(10, [&] { fo = run_test(fast_test); });
  std::printf(
      "  association stage  plain %9.3f s   fast %9.5f s   speedup %7.0fx   p-values bit-identical: %s\n",
      sp.wall, sf.wall, sp.wall / sf.wall, po == fo ? "yes" : "NO");
  const Timing s1 = [&] {
    set_threads(1);
    Timing t = best_of(3, [&] { run_test(fast_test); });
    set_threads(threads);
    return t;
  }();
  std::printf("  association stage  fast with 1 thread %9.5f s   speedup over plain %7.0fx\n", s1.wall,
              sp.wall / s1.wall);
  print_certified("all threads");
  std::printf("  steps:\n");
  set_threads(1);
  print_steps("1 thread");
  set_threads(threads);
  print_steps("threads");
}

void bench_scaling(const char* name, int families, int kids_min, int kids_max, int markers, double multi,
                   int permutations, unsigned long long seed, bool one_thread) {
  install(families, kids_min, kids_max, markers, multi, permutations, seed);
  const int threads = max_threads();
  const RoleHaplotypes set = role_haplotypes(smp, marker_map());
  std::printf(
      "%s: %d families (%d-%d offspring) x %d markers, %d permutations, %d distinct haplotypes; %d threads "
      "of %u hardware\n",
      name, smp.families, kids_min, kids_max, params.nmarker, params.permu, set.count, threads,
      std::thread::hardware_concurrency());
  Outcome o1, on;
  Timing t1{};
  if (one_thread) {
    set_threads(1);
    t1 = timed([&] { o1 = run_test(fast_test); });
    set_threads(threads);
    std::printf("  association stage  1 thread    wall %8.3f s   cpu %8.3f s\n", t1.wall, t1.cpu);
  }
  const Timing tn = timed([&] { on = run_test(fast_test); });
  std::printf("  association stage  %2d threads  wall %8.3f s   cpu %8.3f s\n", threads, tn.wall, tn.cpu);
  if (one_thread)
    std::printf("  speedup %.2fx on %d threads = %.2f x threads; results bit-identical: %s\n",
                t1.wall / tn.wall, threads, t1.wall / tn.wall / threads, o1 == on ? "yes" : "NO");
  std::printf("  peak RSS so far %.1f MB\n", peak_rss_mb());
  print_certified("all threads");
  Outcome ok;
  const Timing tk = timed([&] { ok = run_test(stepwise_test); });
  std::printf("  on the step-by-step kernel's scores (%d threads) %8.3f s; p-values bit-identical: %s\n", threads,
              tk.wall, ok == on ? "yes" : "NO");
  print_one_point();
  std::printf("  steps:\n");
  if (one_thread) {
    set_threads(1);
    print_steps("1 thread");
    set_threads(threads);
  }
  print_steps("threads");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> sets;
  unsigned long long seed = 7;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seed" && i + 1 < argc)
      seed = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "M" || a == "L" || a == "X" || a == "F" || a == "T")
      sets.push_back(a);
    else {
      std::fprintf(stderr, "usage: qtshare-sharing-bench [M] [L] [X] [F] [T] [--seed S]\n");
      return 2;
    }
  }
  if (sets.empty()) sets = {"M", "L"};
  for (const std::string& s : sets) {
    if (s == "M") bench_M(seed);
    if (s == "L") bench_scaling("L", 2000, 1, 1, 200, 0, 10000, seed, true);
    if (s == "X") bench_scaling("X", 5000, 1, 3, 300, 0.1, 10000, seed, false);
    if (s == "F") bench_families(seed);
    if (s == "T") bench_scaling("T", 10000, 1, 3, 300, 0.1, 10000, seed, false);
    std::fflush(stdout);
  }
  return 0;
}
