// The sharing test written out step by step, one shared-segment scan per
// offspring, role, family and reference haplotype, with the observed and
// permuted statistics all kept in tables.  It is slow on purpose: it is the
// reference that the fast scores and the fast test are checked against bit
// for bit, and the baseline of the sharing benchmark.  Header-only and used
// by the tests and the benchmarks; the program itself never includes it.
//
// A family without offspring has components 0 and, having no offspring 1,
// adds nothing to the scores, as in the fast code.
#pragma once

#include <cmath>

#include "association/marker_map.h"
#include "association/uniform_stream.h"
#include "haplotype/primitives.h"
#include "haplotype/sample.h"
#include "reference/shared_extent.h"
#include "support/onebased.h"

namespace qt::plain {

// [family][offspring][marker]: received and other haplotype of each parent.
struct Roles {
  IArray Tf, Nf, Tm, Nm;
};

inline Roles roles(const Sample& s, int n) {
  const int sample = s.families, maxnumch = s.maxnumch;
  const CIRow numch = s.numch;
  Roles r{iarray(1, sample, 1, maxnumch, 1, n), iarray(1, sample, 1, maxnumch, 1, n),
          iarray(1, sample, 1, maxnumch, 1, n), iarray(1, sample, 1, maxnumch, 1, n)};
  for (int i = 1; i <= sample; ++i) {
    for (int k = 1; k <= numch[i]; ++k) {
      CIRow F1 = s.father1[i], F2 = s.father2[i], M1 = s.mother1[i], M2 = s.mother2[i];
      CIRow C1 = s.child1[i][k], C2 = s.child2[i][k];
      const auto same = [n](CIRow a, CIRow b) { return compvect(a, b, n) == 1; };
      CIRow tf = F1, nf = F2, tm = M1, nm = M2;
      if ((same(F1, C1) && same(M1, C2)) || (same(F1, C2) && same(M1, C1))) {
      } else if ((same(F1, C1) && same(M2, C2)) || (same(F1, C2) && same(M2, C1))) {
        tm = M2, nm = M1;
      } else if ((same(F2, C1) && same(M1, C2)) || (same(F2, C2) && same(M1, C1))) {
        tf = F2, nf = F1;
      } else if ((same(F2, C1) && same(M2, C2)) || (same(F2, C2) && same(M2, C1))) {
        tf = F2, nf = F1, tm = M2, nm = M1;
      }
      cpvect(tf, r.Tf[i][k], n);
      cpvect(nf, r.Nf[i][k], n);
      cpvect(tm, r.Tm[i][k], n);
      cpvect(nm, r.Nm[i][k], n);
    }
  }
  return r;
}

// k0 for an analysis point at x.
inline int interval(const MarkerMap& map, double x) {
  const CDRow mdist = map.mdist;
  if (x <= mdist[1]) return 1;
  for (int m = 2; m <= map.nmarker; ++m)
    if (mdist[m - 1] < x && x <= mdist[m]) return m;
  return 1;
}

inline double shared(const MarkerMap& map, CIRow h, CIRow g, double x, int k0) {
  double Hsim[2];
  shared_extent(h, g, map.mdist, map.nmarker, x, k0, DRow(Hsim, 1, 2));
  return Hsim[0] + Hsim[1];
}

// [family][offspring]: sharing scores of the four role haplotypes.
struct Scores {
  DMatrix Tf, Nf, Tm, Nm;
};

inline Scores score_tables(int sample, int maxnumch) {
  return {matrix(1, sample, 1, maxnumch), matrix(1, sample, 1, maxnumch), matrix(1, sample, 1, maxnumch),
          matrix(1, sample, 1, maxnumch)};
}

// Fills the scores at point p.
inline void scores_at(const MarkerMap& map, int p, const Roles& r, Scores& s, CIRow numch) {
  const int sample = static_cast<int>(numch.hi());
  const double x = map.loc1[p];
  const int k0 = interval(map, x);
  for (int j = 1; j <= sample; ++j) {
    for (int k = 1; k <= numch[j]; ++k) {
      CIRow own[4] = {r.Tf[j][k], r.Nf[j][k], r.Tm[j][k], r.Nm[j][k]};
      double* score[4] = {&s.Tf[j][k], &s.Nf[j][k], &s.Tm[j][k], &s.Nm[j][k]};
      for (int a = 0; a < 4; ++a) *score[a] = 0;
      for (int l = 1; l <= sample; ++l) {
        if (numch[l] < 1) continue;
        CIRow G[4] = {r.Tf[l][1], r.Nf[l][1], r.Tm[l][1], r.Nm[l][1]};
        for (int a = 0; a < 4; ++a) {
          double part = 0;
          for (int b = 0; b < 4; ++b) part += shared(map, own[a], G[b], x, k0);
          *score[a] += part;
        }
      }
    }
  }
}

// The whole test with permu permutations drawn from `random`: fills
// pvalue[1..npoint] and returns the overall p-value.
inline double test(const Sample& smp, const MarkerMap& map, int permu, UniformStream& random, DRow pvalue) {
  const int sample = smp.families, npoint = map.npoint;
  const CIRow numch = smp.numch;
  const DMatrix& y = smp.y;
  Roles r = roles(smp, map.nmarker);
  Scores s = score_tables(sample, smp.maxnumch);
  DMatrix zpat = matrix(1, npoint, 1, sample), zmat = matrix(1, npoint, 1, sample);
  DVector stat = dvector(1, npoint);
  double maxstat = -1000;
  for (int p = 1; p <= npoint; ++p) {
    scores_at(map, p, r, s, numch);
    for (int j = 1; j <= sample; ++j) {
      double fa = 0, mo = 0;
      for (int k = 1; k <= numch[j]; ++k) {
        fa += (s.Tf[j][k] - s.Nf[j][k]) * y[j][k];
        mo += (s.Tm[j][k] - s.Nm[j][k]) * y[j][k];
      }
      zpat[p][j] = numch[j] > 0 ? fa / numch[j] : 0;
      zmat[p][j] = numch[j] > 0 ? mo / numch[j] : 0;
    }
    double S = 0, Q = 0;
    for (int j = 1; j <= sample; ++j) {
      const double d = zpat[p][j] + zmat[p][j];
      S += d;
      Q += d * d;
    }
    stat[p] = Q < 1e-10 ? 0 : S / std::sqrt(sample * Q);
    if (stat[p] > maxstat) maxstat = stat[p];
  }

  DMatrix pstat = matrix(1, npoint, 1, permu);
  DVector S = dvector(1, npoint), Q = dvector(1, npoint);
  for (int p = 1; p <= npoint; ++p) pvalue[p] = 0;
  for (int b = 1; b <= permu; ++b) {
    for (int p = 1; p <= npoint; ++p) S[p] = Q[p] = 0;
    for (int j = 1; j <= sample; ++j) {
      const double u = next_uniform(random);
      const double v = next_uniform(random);
      const double fa = u < 0.5 ? 1 : -1, mo = v < 0.5 ? 1 : -1;
      for (int p = 1; p <= npoint; ++p) {
        const double d = fa * zpat[p][j] + mo * zmat[p][j];
        S[p] += d;
        Q[p] += d * d;
      }
    }
    for (int p = 1; p <= npoint; ++p) pstat[p][b] = Q[p] < 1e-10 ? 0 : S[p] / std::sqrt(sample * Q[p]);
  }
  double overall = 0;
  for (int b = 1; b <= permu; ++b) {
    double maxperm = -1000;
    for (int p = 1; p <= npoint; ++p) {
      if (pstat[p][b] > stat[p])
        pvalue[p] += 1;
      else if (pstat[p][b] == stat[p])
        pvalue[p] += 0.5;
      if (pstat[p][b] > maxperm) maxperm = pstat[p][b];
    }
    if (maxperm > maxstat)
      overall += 1;
    else if (maxperm == maxstat)
      overall += 0.5;
  }
  for (int p = 1; p <= npoint; ++p) pvalue[p] = pvalue[p] / permu;
  return overall / permu;
}

}  // namespace qt::plain
