// Ascending sorts of one-based vectors: quicksort with median-of-three
// pivots, straight insertion below 8 elements and an explicit range stack.
// The algorithm is not stable, and where equal keys land is part of the
// result (it decides which of equally weighted configurations are kept).
#pragma once

#include "support/onebased.h"

namespace qt {

// idx[1..n] such that v[idx[1]] <= ... <= v[idx[n]]; v is left alone.
void Quickindex(CDRow v, IRow idx, int n);
void iQuickindex(CIRow v, IRow idx, int n);
// idx[1..n] as iQuickindex leaves it in the leading ranks, those of keys up
// to limit; the later ranks hold the other indices in some order.
void iQuickindex_through(CIRow v, IRow idx, int n, int limit);
// Sorts v[1..n] in place.
void iQuicksort(IRow v, int n);

}  // namespace qt
