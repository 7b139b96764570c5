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

bool same_configuration(const HapTable& t, int i, int j, int k) {
  return t.ff[i][j] == t.ff[i][k] && t.fs[i][j] == t.fs[i][k] && t.mf[i][j] == t.mf[i][k] &&
         t.ms[i][j] == t.ms[i][k];
}

// Recodes every configuration through map, then drops each configuration
// equal, position by position, to an earlier one of its family.
void recode_configurations(HapTable& t, CIRow map) {
  for (int i = 1; i <= sample; ++i) {
    for (int j = 1; j <= t.count[i]; ++j) {
      t.ff[i][j] = map[t.ff[i][j]];
      t.fs[i][j] = map[t.fs[i][j]];
      t.mf[i][j] = map[t.mf[i][j]];
      t.ms[i][j] = map[t.ms[i][j]];
    }
    for (int j = 2; j <= t.count[i];) {
      bool repeated = false;
      for (int k = 1; k < j && !repeated; ++k) repeated = same_configuration(t, i, j, k);
      if (!repeated) {
        ++j;
        continue;
      }
      for (int l = j; l < t.count[i]; ++l) {
        t.ff[i][l] = t.ff[i][l + 1];
        t.fs[i][l] = t.fs[i][l + 1];
        t.mf[i][l] = t.mf[i][l + 1];
        t.ms[i][l] = t.ms[i][l + 1];
      }
      --t.count[i];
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
  for (int i = 1; i <= sample; ++i) {
    for (int j = 1; j <= t.count[i]; ++j) {
      t.ff[i][j] = renumber[t.ff[i][j]];
      t.fs[i][j] = renumber[t.fs[i][j]];
      t.mf[i][j] = renumber[t.mf[i][j]];
      t.ms[i][j] = renumber[t.ms[i][j]];
    }
  }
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
  recode_configurations(t, map);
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
