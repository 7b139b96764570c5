/*
 * Cuts the marker range into blocks and gives each block its own genotype copy, renumbered from 1.
 * Pairs are ordered in place in the whole sample, so this must come before the copying for the
 * blocks to inherit the order.
 */
#include "estimation/blocks.h"

#include <utility>


namespace qt {
namespace {

void order_pair(int& a, int& b) {
  if (a > b) std::swap(a, b);
}

}  // namespace

IVector block_bounds(int T, int block) {
  // Rounds up so that leftover markers get a block: T = 12 with block = 5 gives NB = 3 and bounds
  // 0, 5, 10, 12. `block` must not be zero.
  const int NB = T / block + (T % block != 0 ? 1 : 0);
  IVector bounds = ivector(1, NB + 1);
  bounds[1] = 0;
  for (int b = 2; b <= NB; ++b) bounds[b] = (b - 1) * block;
  bounds[NB + 1] = T;
  return bounds;
}

void order_allele_pairs(Sample& s, int T) {
  for (int i = 1; i <= s.families; ++i) {
    for (int m = 1; m <= T; ++m) order_pair(s.father1[i][m], s.father2[i][m]);
    for (int m = 1; m <= T; ++m) order_pair(s.mother1[i][m], s.mother2[i][m]);
    for (int k = 1; k <= s.numch[i]; ++k)
      for (int m = 1; m <= T; ++m) order_pair(s.child1[i][k][m], s.child2[i][k][m]);
  }
}

BlockGenotypes block_genotypes(const Sample& s, int b, CIRow bounds, CIRow numall) {
  BlockGenotypes g;
  g.b = b;
  g.first = bounds[b] + 1;
  g.nmark = bounds[b + 1] - bounds[b];
  const int n = g.nmark, off = bounds[b];
  // Replaces only the Sample part, so b, first and nmark survive; inherited fields such as
  // x_chromosome must be set afterwards.
  static_cast<Sample&>(g) = make_sample(s.numch, n);
  g.x_chromosome = s.x_chromosome;
  for (int i = 1; i <= s.families; ++i) {
    for (int m = 1; m <= n; ++m) {
      // With off = 5, local marker 1 reads sample marker 6.
      g.father1[i][m] = s.father1[i][off + m];
      g.father2[i][m] = s.father2[i][off + m];
      g.mother1[i][m] = s.mother1[i][off + m];
      g.mother2[i][m] = s.mother2[i][off + m];
    }
    for (int k = 1; k <= s.numch[i]; ++k) {
      for (int m = 1; m <= n; ++m) {
        g.child1[i][k][m] = s.child1[i][k][off + m];
        g.child2[i][k][m] = s.child2[i][k][off + m];
      }
    }
  }
  // Sons are recorded per child, not per marker, so no offset applies.
  if (s.son.rhi() > 0) {
    g.son = ihmatrix(1, s.families, s.numch);
    for (int i = 1; i <= s.families; ++i)
      for (int k = 1; k <= s.numch[i]; ++k) g.son[i][k] = s.son[i][k];
  }
  g.nall = ivector(1, n);
  for (int m = 1; m <= n; ++m) g.nall[m] = numall[off + m];
  return g;
}

}  // namespace qt
