// Small hand-made marker blocks for the enumeration and filter tests, and
// configurations decoded back into readable haplotypes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "estimation/blockdata.h"
#include "haplotype/primitives.h"

namespace qt::testing {

// Genotypes as "a/b c/d ...", one pair per marker, "-" for a missing allele.
struct FamilyText {
  std::string father, mother;
  std::vector<std::string> children;
};

inline void read_pairs(const std::string& text, IRow first, IRow second, int n) {
  std::istringstream in(text);
  std::string pair;
  for (int m = 1; m <= n; ++m) {
    in >> pair;
    const std::size_t slash = pair.find('/');
    auto allele = [](const std::string& s) { return s == "-" ? -1 : std::stoi(s); };
    const int a = allele(pair.substr(0, slash)), b = allele(pair.substr(slash + 1));
    first[m] = std::min(a, b);  // ordered as the block loop hands them over
    second[m] = std::max(a, b);
  }
}

// Builds block b (first global marker `first`) of the given families.
inline BlockGenotypes make_block(const std::vector<int>& nall, const std::vector<FamilyText>& fams,
                                 int b = 1, int first = 1) {
  BlockGenotypes g;
  g.b = b;
  g.first = first;
  g.nmark = static_cast<int>(nall.size());
  const int n = g.nmark;
  IVector numch = ivector(1, static_cast<int>(fams.size()));
  for (int i = 1; i <= numch.hi(); ++i) numch[i] = static_cast<int>(fams[i - 1].children.size());
  static_cast<Sample&>(g) = make_sample(numch, n);
  for (int i = 1; i <= g.families; ++i) {
    const FamilyText& f = fams[i - 1];
    read_pairs(f.father, g.father1[i], g.father2[i], n);
    read_pairs(f.mother, g.mother1[i], g.mother2[i], n);
    for (int k = 1; k <= g.numch[i]; ++k) read_pairs(f.children[k - 1], g.child1[i][k], g.child2[i][k], n);
  }
  g.nall = ivector(1, n);
  for (int m = 1; m <= n; ++m) g.nall[m] = nall[m - 1];
  return g;
}

// The alleles of candidate haplotype pos, marker 1 first, e.g. "01".
inline std::string hap(const BlockConfigs& c, const BlockGenotypes& g, int pos) {
  IVector v = ivector(1, g.nmark);
  Arrayindex(c.hapcode[pos], v, g.nmark, g.nall);
  std::string s;
  for (int m = 1; m <= g.nmark; ++m) s += std::to_string(v[m]);
  return s;
}

// Family i's configurations as "ff fs / mf ms", in stored order.
inline std::vector<std::string> configs(const BlockConfigs& c, const BlockGenotypes& g, int i) {
  std::vector<std::string> out;
  const CfgTable& t = c.cfg;
  for (int j = 1; j <= t.n[i]; ++j) {
    out.push_back(hap(c, g, t.ff[i][j]) + " " + hap(c, g, t.fs[i][j]) + " / " + hap(c, g, t.mf[i][j]) +
                  " " + hap(c, g, t.ms[i][j]));
  }
  return out;
}

inline std::vector<std::string> candidate_haplotypes(const BlockConfigs& c, const BlockGenotypes& g) {
  std::vector<std::string> out;
  for (int h = 1; h <= c.nh; ++h) out.push_back(hap(c, g, h));
  return out;
}

}  // namespace qt::testing
