// Shared segment length of two haplotypes around an analysis point: the
// left and right extents of their run of equal alleles, scanned as the
// method's simi scans them.  Part of the plain reference of the sharing
// scores (reference/plain_sharing.h); the program itself never uses it.
#pragma once

#include "support/onebased.h"

namespace qt {

// Writes the left extent to Hsim[1] and the right extent to Hsim[2] of the
// runs of equal alleles of h1 and h2 around point x, which lies in the map
// interval ending at marker k (1..n); the markers lie at mdist[1..n].
inline void shared_extent(CIRow h1, CIRow h2, CDRow mdist, int n, double x, int k, DRow Hsim) {
  // The two halves are scanned independently: the right run starts at k + 1,
  // the left run ends at k.
  Hsim[2] = 0;
  for (int m = k + 1; m <= n && h1[m] == h2[m]; ++m) Hsim[2] = mdist[m] - x;
  Hsim[1] = 0;
  for (int m = k; m >= 1 && h1[m] == h2[m]; --m) Hsim[1] = x - mdist[m];
}

}  // namespace qt
