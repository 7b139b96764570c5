// Rare-haplotype placement by the distance ranking, step by step: for a
// rare haplotype its distance to every haplotype of the table, the ranking
// of those distances, and a scan of the ranking for the nearest common
// haplotype.  The fast merging (merge_rare.cpp) scans the ranking this way
// where its search cannot decide alone (common haplotypes of equal
// frequency at the same distance, or a common haplotype at distance 0), and
// places every rare haplotype this way in tables too large for its quiet
// sort or with allele codes past one byte.
#pragma once

#include "haplotype/haptable.h"
#include "phase/merge_rare.h"
#include "support/onebased.h"
#include "support/sorting.h"

namespace qt {

// The target of a rare haplotype from its distance ranking near[1..N] (over
// dist[1..N]) on the current frequencies v, or 0 when no common haplotype
// lies within kMaxMergeDistance; common means a frequency of at least alpha.
// Only ranks of distances up to
// kMaxMergeDistance, and the first rank past them, are looked at.
inline int scan_ranking(CDRow v, CIRow dist, CIRow near, int N, double alpha) {
  int q0 = 0;
  for (int q = 2; q <= N && q0 == 0; ++q)  // rank 1 is h itself, at distance 0
    if (v[near[q]] >= alpha && dist[near[q]] <= kMaxMergeDistance) q0 = q;
  if (q0 == 0) return 0;
  // Among the common haplotypes at the same distance, the most frequent now,
  // the first ranked on equal frequencies.
  int target = near[q0];
  double tv = v[target];
  for (int q = q0 + 1; q <= N && dist[near[q]] == dist[target]; ++q) {
    if (v[near[q]] > tv) {
      target = near[q];
      tv = v[target];
    }
  }
  return target;
}

// The target of the rare haplotype h on the current frequencies: its
// distance to every haplotype, ranked.  dist and near are scratch vectors
// over 1..N.
inline int ranked_target(const HapTable& t, int h, IRow dist, IRow near, int M, double alpha) {
  const int N = t.N;
  for (int g = 1; g <= N; ++g) dist[g] = allele_distance(t.alleles[h], t.alleles[g], M);
  iQuickindex(dist, near, N);
  return scan_ranking(t.freq, dist, near, N, alpha);
}

// Every rare haplotype merged in turn, each merge adding its frequency to its
// target before the next is placed.
inline Merges ranked_place_rare(HapTable& t, int M, double alpha) {
  const int N = t.N;
  DVector& v = t.freq;
  Merges m{ivector(1, N), ivector(1, N), 0, 0};
  IVector order = ivector(1, N), dist = ivector(1, N), near = ivector(1, N);
  Quickindex(v, order, N);
  for (int h = 1; h <= N; ++h) m.map[h] = h;
  while (m.R < N && v[order[m.R + 1]] < alpha) ++m.R;
  for (int k = 1; k <= m.R; ++k) {
    const int h = order[k];
    const int target = ranked_target(t, h, dist, near, M, alpha);
    if (target == 0) continue;  // no common haplotype close enough: h stays
    m.merged[++m.K] = h;
    m.map[h] = target;
    v[target] += v[h];
  }
  return m;
}

}  // namespace qt
