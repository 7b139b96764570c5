#include "phase/mergehap.h"

#include <cstdio>
#include <cstdlib>

#include "haplotype/haptable.h"
#include "support/fail.h"
#include "support/sorting.h"
#include "support/state.h"

namespace qt {
namespace {

constexpr int kMaxDistance = 20;  // a rare haplotype merges only this close

// Merges rare haplotypes into common ones, from the least frequent upwards;
// fills map (target of a merged haplotype, the number itself otherwise) and
// the merged numbers (merged[1..K], in order of merging).  Returns R, the
// number of rare haplotypes on the frequencies as read.
int merge_rare(HapTable& t, IRow map, IRow merged, int& K) {
  const int N = t.N;
  DVector& v = t.freq;
  IVector order = ivector(1, N), dist = ivector(1, N), near = ivector(1, N);
  Quickindex(v, order, N);
  for (int h = 1; h <= N; ++h) map[h] = h;
  int R = 0;
  while (R < N && v[order[R + 1]] < alpha) ++R;
  K = 0;
  for (int k = 1; k <= R; ++k) {
    const int h = order[k];
    for (int g = 1; g <= N; ++g) dist[g] = hapsim(t.alleles[h], t.alleles[g], nmarker);
    iQuickindex(dist, near, N);  // rank 1 is h itself, at distance 0
    int q0 = 0;
    for (int q = 2; q <= N && q0 == 0; ++q)
      if (v[near[q]] >= alpha && dist[near[q]] <= kMaxDistance) q0 = q;
    if (q0 == 0) continue;  // no common haplotype close enough: h stays
    merged[++K] = h;
    // Among the common haplotypes at the same distance, the most frequent
    // now, the first ranked on equal frequencies.
    int target = near[q0];
    double tv = v[target];
    for (int q = q0 + 1; q <= N && dist[near[q]] == dist[target]; ++q) {
      if (v[near[q]] > tv) {
        target = near[q];
        tv = v[target];
      }
    }
    map[h] = target;
    v[target] += v[h];
  }
  return R;
}

// Recodes every configuration through map, then drops each configuration
// equal, position by position, to an earlier one of its family.
void recode_configurations(CfgTable& c, CIRow map) {
  for (int i = 1; i <= c.families(); ++i) {
    c.recode(i, map);
    for (int j = 2; j <= c.n[i];) {
      bool repeated = false;
      for (int k = 1; k < j && !repeated; ++k) repeated = c.same(i, j, k);
      if (repeated)
        c.erase(i, j);
      else
        ++j;
    }
  }
}

// Removes the merged haplotypes (merged[1..K], ascending): the others keep
// their order and are renumbered 1..N-K, in the configurations as well.
void compact(HapTable& t, CIRow merged, int K) {
  IVector renumber = ivector(1, t.N);
  int s = 0;  // merged haplotypes numbered below h
  for (int h = 1; h <= t.N; ++h) {
    if (s < K && merged[s + 1] == h) {
      ++s;
      renumber[h] = 0;
      continue;
    }
    renumber[h] = h - s;
    t.freq[h - s] = t.freq[h];
    for (int m = 1; m <= nmarker; ++m) t.alleles[h - s][m] = t.alleles[h][m];
  }
  for (int i = 1; i <= t.cfg.families(); ++i) t.cfg.recode(i, renumber);
  t.N -= K;
}

}  // namespace

int hapsim(CIRow x, CIRow y, int count) {
  int d = 0;
  for (int m = 1; m <= count; ++m) d += std::abs(x[m] - y[m]);
  return d;
}

HapTable mergehap(HapTable t) {
  IVector map = ivector(1, t.N), merged = ivector(1, t.N);
  int K = 0;
  const int R = merge_rare(t, map, merged, K);
  recode_configurations(t.cfg, map);
  iQuicksort(merged, K);
  if (R >= t.N) {
    std::printf("no haplotype with frequencies more an %f\n The minmum haplotype frequency cut-off should be increased\n",
                alpha);
    end_run(1);
  }
  compact(t, merged, K);
  return t;
}

}  // namespace qt
