#include "association/roles.h"

#include <cstdint>
#include <unordered_map>

#include "estimation/primitives.h"
#include "support/state.h"

namespace qt {

int transmission_case(int i, int k) {
  const int n = nmarker;
  CIRow F[2] = {Hapf1[i], Hapf2[i]}, M[2] = {Hapm1[i], Hapm2[i]};
  CIRow C1 = Hapc1[i][k], C2 = Hapc2[i][k];
  for (int c = 0; c < 4; ++c) {
    CIRow f = F[c / 2], m = M[c % 2];
    if ((compvect(f, C1, n) && compvect(m, C2, n)) || (compvect(f, C2, n) && compvect(m, C1, n)))
      return c + 1;
  }
  return 0;
}

namespace {

// Numbers allele vectors in the order they are first offered.
class Numbering {
 public:
  explicit Numbering(RoleHaplotypes& set) : set_(set) {}

  int number(CIRow h) {
    const int n = set_.nmark;
    std::uint64_t key = 0x9e3779b97f4a7c15ULL;
    for (int m = 1; m <= n; ++m) key = (key ^ static_cast<std::uint32_t>(h[m])) * 0x100000001b3ULL;
    auto range = index_.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
      const int* a = set_.haplotype(it->second);
      int m = 1;
      while (m <= n && a[m - 1] == h[m]) ++m;
      if (m > n) return it->second;
    }
    const int d = set_.count++;
    for (int m = 1; m <= n; ++m) set_.alleles.push_back(h[m]);
    index_.emplace(key, d);
    return d;
  }

 private:
  RoleHaplotypes& set_;
  std::unordered_multimap<std::uint64_t, int> index_;
};

}  // namespace

RoleHaplotypes role_haplotypes() {
  RoleHaplotypes set;
  set.nmark = nmarker;
  set.first.assign(sample + 1, 0);
  // Parental rows of each role, per case: father received/other, mother received/other.
  std::vector<std::array<CIRow, 4>> rows;
  for (int i = 1; i <= sample; ++i) {
    set.first[i] = static_cast<int>(rows.size());
    for (int k = 1; k <= numch[i]; ++k) {
      const int c = transmission_case(i, k);
      const bool f2 = c == 3 || c == 4, m2 = c == 2 || c == 4;
      CIRow F1 = Hapf1[i], F2 = Hapf2[i], M1 = Hapm1[i], M2 = Hapm2[i];
      rows.push_back({f2 ? F2 : F1, f2 ? F1 : F2, m2 ? M2 : M1, m2 ? M1 : M2});
    }
  }
  Numbering numbering(set);
  set.role.assign(rows.size(), RoleIds{});
  for (int i = 1; i <= sample; ++i) {
    if (numch[i] < 1) continue;
    for (int a = 0; a < 4; ++a) {
      const int d = numbering.number(rows[set.first[i]][a]);
      set.role[set.first[i]][a] = d;
      set.refs.push_back(d);
    }
  }
  set.nref = set.count;
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (int a = 0; a < 4; ++a) set.role[r][a] = numbering.number(rows[r][a]);
  return set;
}

}  // namespace qt
