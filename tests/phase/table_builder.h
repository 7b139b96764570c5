// Haplotype tables written out as literals for the phase tests.
#pragma once

#include <array>
#include <vector>

#include "haplotype/haptable.h"
#include "support/state.h"

namespace qt::testing {

using Config = std::array<int, 4>;  // father first, father second, mother first, mother second

// A table with one allele row and frequency per haplotype and one list of
// configurations per family; sets the process-wide sample to the family count.
inline HapTable make_table(const std::vector<std::vector<int>>& alleles, const std::vector<double>& freq,
                           const std::vector<std::vector<Config>>& families) {
  HapTable t;
  t.N = static_cast<int>(alleles.size());
  const int M = t.N > 0 ? static_cast<int>(alleles[0].size()) : 0;
  t.alleles = imatrix(1, t.N, 1, M);
  t.freq = dvector(1, t.N);
  for (int k = 1; k <= t.N; ++k) {
    for (int m = 1; m <= M; ++m) t.alleles[k][m] = alleles[k - 1][m - 1];
    t.freq[k] = freq[k - 1];
  }
  sample = static_cast<int>(families.size());
  t.count = ivector(1, sample);
  for (int i = 1; i <= sample; ++i) t.count[i] = static_cast<int>(families[i - 1].size());
  t.ff = ihmatrix(1, sample, t.count);
  t.fs = ihmatrix(1, sample, t.count);
  t.mf = ihmatrix(1, sample, t.count);
  t.ms = ihmatrix(1, sample, t.count);
  for (int i = 1; i <= sample; ++i) {
    for (int j = 1; j <= t.count[i]; ++j) {
      const Config& c = families[i - 1][j - 1];
      t.ff[i][j] = c[0];
      t.fs[i][j] = c[1];
      t.mf[i][j] = c[2];
      t.ms[i][j] = c[3];
    }
  }
  return t;
}

// Fresh genotype tables for families with the given offspring counts over M
// markers, every allele -1.
inline void allocate_families(const std::vector<int>& children, int M) {
  sample = static_cast<int>(children.size());
  numch = ivector(1, sample);
  maxnumch = 0;
  for (int i = 1; i <= sample; ++i) {
    numch[i] = children[i - 1];
    if (numch[i] > maxnumch) maxnumch = numch[i];
  }
  for (IMatrix* t : {&Hapf1, &Hapf2, &Hapm1, &Hapm2}) {
    *t = imatrix(1, sample, 1, M);
    for (int i = 1; i <= sample; ++i)
      for (int m = 1; m <= M; ++m) (*t)[i][m] = -1;
  }
  for (IArray* t : {&Hapc1, &Hapc2}) {
    *t = iarray(1, sample, 1, maxnumch, 1, M);
    for (int i = 1; i <= sample; ++i)
      for (int j = 1; j <= maxnumch; ++j)
        for (int m = 1; m <= M; ++m) (*t)[i][j][m] = -1;
  }
}

inline std::vector<int> alleles_of(CIRow r, int M) {
  std::vector<int> v;
  for (int m = 1; m <= M; ++m) v.push_back(r[m]);
  return v;
}

inline void set_alleles(IRow r, const std::vector<int>& v) {
  for (int m = 1; m <= static_cast<int>(v.size()); ++m) r[m] = v[m - 1];
}

inline std::vector<std::vector<Config>> configs_of(const HapTable& t) {
  std::vector<std::vector<Config>> out(t.count.size());
  for (int i = 1; i <= static_cast<int>(t.count.size()); ++i)
    for (int j = 1; j <= t.count[i]; ++j) out[i - 1].push_back({t.ff[i][j], t.fs[i][j], t.mf[i][j], t.ms[i][j]});
  return out;
}

}  // namespace qt::testing
