/*
 * Allocates a run's tables from the offspring counts, copying those counts in and leaving son
 * empty and x_chromosome false.
 */
#include "haplotype/sample.h"

namespace qt {

Sample make_sample(CIRow numch, int M) {
  Sample s;
  s.families = static_cast<int>(numch.hi());
  s.father1 = imatrix(1, s.families, 1, M);
  s.father2 = imatrix(1, s.families, 1, M);
  s.mother1 = imatrix(1, s.families, 1, M);
  s.mother2 = imatrix(1, s.families, 1, M);
  s.numch = ivector(1, s.families);
  for (int i = 1; i <= s.families; ++i) {
    s.numch[i] = numch[i];
    if (s.numch[i] > s.maxnumch) s.maxnumch = s.numch[i];
  }
  // Sized by the largest family, so maxnumch must be final here; smaller families leave trailing
  // rows unused.
  s.child1 = iarray(1, s.families, 1, s.maxnumch, 1, M);
  s.child2 = iarray(1, s.families, 1, s.maxnumch, 1, M);
  s.y = matrix(1, s.families, 1, s.maxnumch);
  return s;
}

}  // namespace qt
