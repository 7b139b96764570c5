#include "phase/resolve.h"

#include "haplotype/cfgweight.h"
#include "haplotype/primitives.h"
#include "support/state.h"

namespace qt {
namespace {

// The configuration of largest weight; strict comparison, so the first
// listed wins a tie and a family whose weights are all 0 takes its first.
int best_configuration(const HapTable& t, int i) {
  double W = -1.0;
  int best = 1;
  for (int j = 1; j <= t.count[i]; ++j) {
    const double w = cfgweight(t.ff[i][j], t.fs[i][j], t.mf[i][j], t.ms[i][j], t.freq);
    if (W < w) {
      W = w;
      best = j;
    }
  }
  return best;
}

void choose_configuration(const HapTable& t, int i, int M) {
  const int j = best_configuration(t, i);
  cpvect(t.alleles[t.ff[i][j]], Hapf1[i], M);
  cpvect(t.alleles[t.fs[i][j]], Hapf2[i], M);
  cpvect(t.alleles[t.mf[i][j]], Hapm1[i], M);
  cpvect(t.alleles[t.ms[i][j]], Hapm2[i], M);
}

// Child j of family i receives the parental pair that mismatches its
// genotype least over all M markers: the tolerance grows from 0 until a pair
// fits, the pairs tried in the order (f1,m1), (f1,m2), (f2,m1), (f2,m2).
// At tolerance 2M every pair fits.
void phase_child(int i, int j, int M) {
  const IRow pat[4] = {Hapf1[i], Hapf1[i], Hapf2[i], Hapf2[i]};
  const IRow mat[4] = {Hapm1[i], Hapm2[i], Hapm1[i], Hapm2[i]};
  const IRow c1 = Hapc1[i][j], c2 = Hapc2[i][j];
  for (int tol = 0;; ++tol) {
    for (int p = 0; p < 4; ++p) {
      if (compgens(pat[p], mat[p], c1, c2, M, tol)) {
        cpvect(pat[p], c1, M);
        cpvect(mat[p], c2, M);
        return;
      }
    }
  }
}

}  // namespace

void resolve_phase(const HapTable& t, int M) {
  for (int i = 1; i <= sample; ++i) choose_configuration(t, i, M);
  for (int i = 1; i <= sample; ++i)
    for (int j = 1; j <= numch[i]; ++j) phase_child(i, j, M);
}

}  // namespace qt
