// Shared segment length of two haplotypes around an analysis point: the
// left and right extents of their run of equal alleles (the method's simi).
#pragma once

#include "support/onebased.h"

namespace qt {

// Writes the left extent to Hsim[1] and the right extent to Hsim[2] of the
// runs of equal alleles of h1 and h2 around point x, which lies in the map
// interval ending at marker k (1..n); the markers lie at mdist[1..n].
void shared_extent(CIRow h1, CIRow h2, CDRow mdist, int n, double x, int k, DRow Hsim);

}  // namespace qt
