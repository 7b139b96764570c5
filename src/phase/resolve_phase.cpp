#include "phase/resolve_phase.h"

#include "haplotype/cfgweight.h"
#include "haplotype/primitives.h"

namespace qt {
namespace {

// The configuration of largest weight; strict comparison, so the first
// listed wins a tie and a family whose weights are all 0 takes its first.
int best_configuration(const HapTable& t, int i, bool x_chromosome) {
  const CfgTable& c = t.cfg;
  double W = -1.0;
  int best = 1;
  for (int j = 1; j <= c.n[i]; ++j) {
    const double w = cfgweight(c.ff[i][j], c.fs[i][j], c.mf[i][j], c.ms[i][j], t.freq, x_chromosome);
    if (W < w) {
      W = w;
      best = j;
    }
  }
  return best;
}

void choose_configuration(const HapTable& t, Sample& s, int i, int M) {
  const int j = best_configuration(t, i, s.x_chromosome);
  const CfgTable& c = t.cfg;
  t.alleles.copy_row(c.ff[i][j], s.father1[i], M);
  t.alleles.copy_row(c.fs[i][j], s.father2[i], M);
  t.alleles.copy_row(c.mf[i][j], s.mother1[i], M);
  t.alleles.copy_row(c.ms[i][j], s.mother2[i], M);
}

// Child j of family i receives the parental pair that mismatches its
// genotype least over all M markers: the tolerance grows from 0 until a pair
// fits, the pairs tried in the order (f1,m1), (f1,m2), (f2,m1), (f2,m2).
// At tolerance 2M every pair fits.
void phase_child(Sample& s, int i, int j, int M) {
  const IRow pat[4] = {s.father1[i], s.father1[i], s.father2[i], s.father2[i]};
  const IRow mat[4] = {s.mother1[i], s.mother2[i], s.mother1[i], s.mother2[i]};
  const IRow c1 = s.child1[i][j], c2 = s.child2[i][j];
  // A son on the X chromosome has his one allele twice, from his mother, and
  // nothing from his father: matched as (his father's haplotype, his allele),
  // only the mother's haplotype can mismatch him.
  if (s.is_son(i, j)) cpvect(s.father1[i], c1, M);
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

void resolve_phase(const HapTable& t, Sample& s, int M) {
  for (int i = 1; i <= s.families; ++i) choose_configuration(t, s, i, M);
  for (int i = 1; i <= s.families; ++i)
    for (int j = 1; j <= s.numch[i]; ++j) phase_child(s, i, j, M);
}

}  // namespace qt
