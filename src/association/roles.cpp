#include "association/roles.h"

#include <cstdint>

#include "haplotype/primitives.h"

namespace qt {

int transmission_case(const Sample& s, int i, int k) {
  const int n = static_cast<int>(s.father1[i].hi());
  CIRow F[2] = {s.father1[i], s.father2[i]}, M[2] = {s.mother1[i], s.mother2[i]};
  CIRow C1 = s.child1[i][k], C2 = s.child2[i][k];
  for (int c = 0; c < 4; ++c) {
    CIRow f = F[c / 2], m = M[c % 2];
    if ((compvect(f, C1, n) && compvect(m, C2, n)) || (compvect(f, C2, n) && compvect(m, C1, n)))
      return c + 1;
  }
  return 0;
}

namespace {

// Role rows of a case: which parental haplotype (0 F1, 1 F2, 2 M1, 3 M2)
// plays Tf, Nf, Tm, Nm.  No case at all keeps case 1's roles.
RoleIds parents_of_case(int c) {
  const bool f2 = c == 3 || c == 4, m2 = c == 2 || c == 4;
  return {f2 ? 1 : 0, f2 ? 0 : 1, m2 ? 3 : 2, m2 ? 2 : 3};
}

CIRow parental_row(const Sample& s, int i, int which) {
  switch (which) {
    case 0:
      return s.father1[i];
    case 1:
      return s.father2[i];
    case 2:
      return s.mother1[i];
    default:
      return s.mother2[i];
  }
}

std::uint64_t hash_alleles(CIRow h, int n) {
  std::uint64_t key = 0x9e3779b97f4a7c15ULL;
  for (int m = 1; m <= n; ++m) key = (key ^ static_cast<std::uint32_t>(h[m])) * 0x100000001b3ULL;
  return key ^ (key >> 29);
}

// Numbers allele vectors in the order they are first offered: an open
// addressing table of numbers, keyed by the vectors' hashes.
class Numbering {
 public:
  Numbering(RoleHaplotypes& set, std::size_t expected) : set_(set) {
    std::size_t size = 16;
    while (size < 2 * expected) size *= 2;
    slot_.assign(size, -1);
    key_.assign(size, 0);
  }

  int number(CIRow h, std::uint64_t key) {
    const int n = set_.nmark;
    const std::size_t mask = slot_.size() - 1;
    for (std::size_t s = key & mask;; s = (s + 1) & mask) {
      const int d = slot_[s];
      if (d < 0) {
        slot_[s] = set_.count;
        key_[s] = key;
        for (int m = 1; m <= n; ++m) set_.alleles.push_back(h[m]);
        return set_.count++;
      }
      if (key_[s] != key) continue;
      const int* a = set_.haplotype(d);
      int m = 1;
      while (m <= n && a[m - 1] == h[m]) ++m;
      if (m > n) return d;
    }
  }

 private:
  RoleHaplotypes& set_;
  std::vector<int> slot_;
  std::vector<std::uint64_t> key_;
};

}  // namespace

RoleHaplotypes role_haplotypes(const Sample& s, const MarkerMap& map) {
  RoleHaplotypes set;
  set.map = map;
  const int sample = s.families, n = sample > 0 ? static_cast<int>(s.father1[1].hi()) : 0;
  const CIRow numch = s.numch;
  set.nmark = n;
  set.first.assign(sample + 1, 0);
  int offspring = 0;
  for (int i = 1; i <= sample; ++i) {
    set.first[i] = offspring;
    offspring += std::max(numch[i], 0);
  }
  // Every offspring's case, and the hashes of the four parental haplotypes
  // of each family with offspring, in parallel.
  std::vector<RoleIds> parents(offspring);
  std::vector<std::uint64_t> key(static_cast<std::size_t>(sample) * 4);
#pragma omp parallel for schedule(dynamic, 16)
  for (int i = 1; i <= sample; ++i) {
    for (int k = 1; k <= numch[i]; ++k)
      parents[set.first[i] + k - 1] = parents_of_case(transmission_case(s, i, k));
    if (numch[i] >= 1)
      for (int w = 0; w < 4; ++w)
        key[static_cast<std::size_t>(i - 1) * 4 + w] = hash_alleles(parental_row(s, i, w), n);
  }
  // The reference sequence numbers the haplotypes: family by family, its
  // offspring 1's Tf, Nf, Tm, Nm.  Every role of every offspring is one of
  // its family's four parental haplotypes, so this numbers them all.
  Numbering numbering(set, static_cast<std::size_t>(sample) * 4);
  set.role.resize(offspring);
  for (int i = 1; i <= sample; ++i) {
    if (numch[i] < 1) continue;
    const RoleIds& first = parents[set.first[i]];
    int id[4];
    for (int a = 0; a < 4; ++a) {
      const int w = first[a];
      id[w] = numbering.number(parental_row(s, i, w), key[static_cast<std::size_t>(i - 1) * 4 + w]);
      set.refs.push_back(id[w]);
    }
    for (int k = 1; k <= numch[i]; ++k)
      for (int a = 0; a < 4; ++a) set.role[set.first[i] + k - 1][a] = id[parents[set.first[i] + k - 1][a]];
  }
  return set;
}

}  // namespace qt
