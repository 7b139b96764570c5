// The merging stage: every rare haplotype of the table merges into the
// nearest common one (the method's mergehap; the distance is its hapsim).
#pragma once

#include <cstdlib>

#include "haplotype/haptable.h"
#include "support/onebased.h"

namespace qt {

constexpr int kMaxMergeDistance = 20;  // a rare haplotype merges only this close

// Which rare haplotypes merged where.
struct Merges {
  IVector map;     // [1..N] target of a merged haplotype, the number itself otherwise
  IVector merged;  // [1..K] merged haplotypes in the order of merging
  int K = 0;
  int R = 0;  // rare haplotypes, on the frequencies as read
};

// Merges the rare haplotypes of t (frequency below alpha; distances over M
// markers) from the least
// frequent upwards, each into the most frequent common haplotype at the
// smallest distance, ties as the distance ranking puts them; the targets'
// frequencies in t.freq grow by what they receive.
Merges place_rare(HapTable& t, int M, double alpha);

// The table over M markers with its rare haplotypes (frequency below alpha) merged, the
// configurations recoded and cleaned and the others renumbered.  Ends the run
// when every haplotype is rare.
HapTable merge_rare(HapTable t, int M, double alpha);

// Distance of two haplotypes (the method's hapsim): the sum over markers
// 1..count of the absolute differences of their allele codes (codes 1 and 3
// at one marker add 2).
// x and y are rows of a haplotype table or one-based vectors.
template <class X, class Y>
int allele_distance(const X& x, const Y& y, int count) {
  int d = 0;
  for (int m = 1; m <= count; ++m) d += std::abs(x[m] - y[m]);
  return d;
}

}  // namespace qt
