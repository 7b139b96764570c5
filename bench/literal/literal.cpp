// The whole analysis of a folder run as the method states it, step by step on
// one thread: the baseline that qtshare is timed against.  It leaves the same
// output file and mergerare.txt, and prints the same standard output, as a
// qtshare run without options (not qtshare's notes on standard error, nor
// its run record).
//
//   qtshare-literal-bench FOLDER [--stages] [--named-posteriors]
//
// --stages prints each stage's wall time on standard error.
// --named-posteriors sums each family's EM posterior over the haplotypes its
// configurations name, as qtshare does, instead of over the whole haplotype
// (or, in a join, product) space as the method writes it: the same bytes,
// and the estimation's share of the figure without that loop.
//
// Which stages are plain here and which are qtshare's own:
//   input, trait centring        qtshare's (it has no faster form)
//   estimation                   plain (plain_estimation.h): blocks one after
//                                another, the offspring filter, linear list
//                                searches, every EM over the whole haplotype
//                                space, in a join the full product space;
//                                the enumeration and block tables are qtshare's
//   haplotype table file         qtshare's writer and reader
//   phase resolution             qtshare's (it has no faster form)
//   rare-haplotype merging       plain: the step-by-step placement of
//                                tests/reference/plain_merging.h, then the
//                                recoding, duplicates and compaction as stated
//   association test             plain: tests/reference/plain_sharing.h, the
//                                sharing scores marker by marker and pair by
//                                pair, then every permutation's statistic from
//                                its own sign draws, family by family
//   result report, final prompt  qtshare's report writer
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "association/marker_map.h"
#include "association/uniform_stream.h"
#include "benchclock.h"
#include "driver/input.h"
#include "driver/report.h"
#include "driver/run.h"
#include "haplotype/haptable.h"
#include "phase/resolve_phase.h"
#include "plain_estimation.h"
#include "reference/plain_merging.h"
#include "reference/plain_sharing.h"
#include "support/fail.h"
#include "support/frozen_messages.h"
#include "support/sorting.h"
#include "support/threads.h"

namespace {

using namespace qt;

bool show_stages = false;
bool named_posteriors = false;

template <class F>
void stage(const char* name, F body) {
  const double start = bench::wall_now();
  body();
  if (show_stages) std::fprintf(stderr, "stage %-10s wall %10.3f s\n", name, bench::wall_now() - start);
}

// The method's mergehap after the table has been read back: the rare
// haplotypes placed one by one from the least frequent, the configurations
// recoded, repeated configurations dropped, then the merged haplotypes
// removed and the others renumbered.
HapTable merge(HapTable t, int M, double alpha) {
  Merges m = plain::place_rare(t, M, alpha);
  CfgTable& c = t.cfg;
  for (int i = 1; i <= c.families(); ++i) {
    for (int j = 1; j <= c.n[i]; ++j) {
      c.ff[i][j] = m.map[c.ff[i][j]];
      c.fs[i][j] = m.map[c.fs[i][j]];
      c.mf[i][j] = m.map[c.mf[i][j]];
      c.ms[i][j] = m.map[c.ms[i][j]];
    }
    for (int j = 2; j <= c.n[i];) {
      bool repeated = false;
      for (int k = 1; k < j && !repeated; ++k)
        repeated = c.ff[i][j] == c.ff[i][k] && c.fs[i][j] == c.fs[i][k] && c.mf[i][j] == c.mf[i][k] &&
                   c.ms[i][j] == c.ms[i][k];
      if (!repeated) {
        ++j;
        continue;
      }
      for (int k = j; k < c.n[i]; ++k) {
        c.ff[i][k] = c.ff[i][k + 1];
        c.fs[i][k] = c.fs[i][k + 1];
        c.mf[i][k] = c.mf[i][k + 1];
        c.ms[i][k] = c.ms[i][k + 1];
      }
      --c.n[i];
    }
  }
  IVector& merged = m.merged;
  iQuicksort(merged, m.K);
  if (m.R >= t.N) {
    std::fputs(frozen::no_common_haplotype(alpha).c_str(), stdout);
    end_run(1);
  }
  const int N = t.N;
  for (int h = 1; h <= N; ++h) {
    int s = 0;  // merged haplotypes numbered below h
    bool gone = false;
    for (int k = 1; k <= m.K; ++k) {
      if (merged[k] < h) ++s;
      if (merged[k] == h) gone = true;
    }
    if (gone) continue;
    t.freq[h - s] = t.freq[h];
    t.alleles.assign_row(h - s, h);
    for (int i = 1; i <= c.families(); ++i)
      for (int j = 1; j <= c.n[i]; ++j)
        for (IMatrix* col : c.columns())
          if ((*col)[i][j] == h) (*col)[i][j] = h - s;
  }
  t.N = N - m.K;
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const char* folder = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--stages") == 0)
      show_stages = true;
    else if (std::strcmp(argv[i], "--named-posteriors") == 0)
      named_posteriors = true;
    else if (folder == nullptr)
      folder = argv[i];
    else
      folder = "";
  }
  if (folder == nullptr || *folder == '\0' || chdir(folder) != 0) {
    std::fprintf(stderr, "usage: qtshare-literal-bench FOLDER [--stages] [--named-posteriors]   (an analysis folder)\n");
    return 2;
  }
  use_threads(1);
  const double start = bench::wall_now();
  RunParameters p;
  Sample s;
  stage("input", [&] {
    s = read_input(p);
    set_points(p);
    if (p.Indicator == 0) centre_traits(s);
  });
  const int nmarker = p.nmarker;
  stage("estimation", [&] {
    const HapTable t = literal::estimate(s, p.numall, nmarker, p.block, named_posteriors);
    write_haptable(p.output, t, nmarker);
    resolve_phase(t, s, nmarker);
  });
  if (p.INDM == 1) {
    stage("merging", [&] {
      const HapTable t = merge(read_haptable(p.output, s.families, nmarker), nmarker, p.alpha);
      write_haptable("mergerare.txt", t, nmarker);
      resolve_phase(t, s, nmarker);
    });
  }
  if (p.FT == 2) {
    stage("test", [&] {
      DVector pvalue = dvector(1, nmarker);
      UniformStream random;
      const MarkerMap map{p.nmarker, p.mdist, p.npoint, p.loc1};
      const double overall = plain::test(s, map, p.permu, random, pvalue);
      write_report(p.output, p.output, pvalue, overall);
    });
  }
  if (show_stages) std::fprintf(stderr, "whole run  wall %10.3f s\n", bench::wall_now() - start);
  std::fputs(frozen::kDonePrompt, stdout);
  std::fflush(stdout);
  char c = 0;
  if (std::scanf("%c", &c) != 1) c = 0;  // end of input ends the wait too
  return std::ferror(stdout) ? 1 : 0;
}
