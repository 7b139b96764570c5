// Haplotype tables written out as literals for the phase tests.
#pragma once

#include <array>
#include <vector>

#include "haplotype/haptable.h"
#include "haplotype/sample.h"

namespace qt::testing {

using Config = std::array<int, 4>;  // father first, father second, mother first, mother second

// A table with one allele row and frequency per haplotype and one list of
// configurations per family.
inline HapTable make_table(const std::vector<std::vector<int>>& alleles, const std::vector<double>& freq,
                           const std::vector<std::vector<Config>>& families) {
  HapTable t;
  t.N = static_cast<int>(alleles.size());
  const int M = t.N > 0 ? static_cast<int>(alleles[0].size()) : 0;
  t.alleles = AlleleTable(t.N, M);
  t.freq = dvector(1, t.N);
  for (int k = 1; k <= t.N; ++k) {
    for (int m = 1; m <= M; ++m) t.alleles.set(k, m, alleles[k - 1][m - 1]);
    t.freq[k] = freq[k - 1];
  }
  IVector count = ivector(1, static_cast<int>(families.size()));
  for (int i = 1; i <= count.hi(); ++i) count[i] = static_cast<int>(families[i - 1].size());
  t.cfg = cfgtable(count);
  for (int i = 1; i <= count.hi(); ++i)
    for (int j = 1; j <= count[i]; ++j)
      for (int r = 0; r < 4; ++r) (*t.cfg.columns()[r])[i][j] = families[i - 1][j - 1][r];
  return t;
}

// A sample of families with the given offspring counts over M markers,
// every allele -1.
inline Sample allocate_families(const std::vector<int>& children, int M) {
  IVector numch = ivector(1, static_cast<int>(children.size()));
  for (int i = 1; i <= numch.hi(); ++i) numch[i] = children[i - 1];
  Sample s = make_sample(numch, M);
  for (int i = 1; i <= s.families; ++i) {
    for (IMatrix* t : {&s.father1, &s.father2, &s.mother1, &s.mother2})
      for (int m = 1; m <= M; ++m) (*t)[i][m] = -1;
    for (IArray* t : {&s.child1, &s.child2})
      for (int j = 1; j <= s.maxnumch; ++j)
        for (int m = 1; m <= M; ++m) (*t)[i][j][m] = -1;
  }
  return s;
}

template <class Row>
std::vector<int> alleles_of(const Row& r, int M) {
  std::vector<int> v;
  for (int m = 1; m <= M; ++m) v.push_back(r[m]);
  return v;
}

inline void set_alleles(IRow r, const std::vector<int>& v) {
  for (int m = 1; m <= static_cast<int>(v.size()); ++m) r[m] = v[m - 1];
}

inline std::vector<std::vector<Config>> configs_of(const HapTable& t) {
  const CfgTable& c = t.cfg;
  std::vector<std::vector<Config>> out(c.families());
  for (int i = 1; i <= c.families(); ++i)
    for (int j = 1; j <= c.n[i]; ++j) out[i - 1].push_back({c.ff[i][j], c.fs[i][j], c.mf[i][j], c.ms[i][j]});
  return out;
}

}  // namespace qt::testing
