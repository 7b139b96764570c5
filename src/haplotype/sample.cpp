#include "haplotype/sample.h"

namespace qt {

Sample make_sample(CIRow numch, int M) {
  Sample s;
  s.sample = static_cast<int>(numch.hi());
  s.Hapf1 = imatrix(1, s.sample, 1, M);
  s.Hapf2 = imatrix(1, s.sample, 1, M);
  s.Hapm1 = imatrix(1, s.sample, 1, M);
  s.Hapm2 = imatrix(1, s.sample, 1, M);
  s.numch = ivector(1, s.sample);
  for (int i = 1; i <= s.sample; ++i) {
    s.numch[i] = numch[i];
    if (s.numch[i] > s.maxnumch) s.maxnumch = s.numch[i];
  }
  s.Hapc1 = iarray(1, s.sample, 1, s.maxnumch, 1, M);
  s.Hapc2 = iarray(1, s.sample, 1, s.maxnumch, 1, M);
  s.y = matrix(1, s.sample, 1, s.maxnumch);
  return s;
}

}  // namespace qt
