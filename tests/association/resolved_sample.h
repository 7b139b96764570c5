// Resolved samples for the association tests: the sample as phase
// resolution leaves it (parents' haplotypes, each offspring's received pair,
// traits) and the positions with one analysis point per marker, set
// directly, by hand or at random.
#pragma once

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "association/marker_map.h"
#include "association/uniform_stream.h"
#include "association/roles.h"
#include "association/sharing_certified.h"
#include "haplotype/sample.h"
#include "support/onebased.h"

namespace qt::testing {

using Hap = std::vector<int>;  // alleles at markers 1..n

struct ResolvedFamily {
  Hap F1, F2, M1, M2;
  std::vector<Hap> C1, C2;  // per offspring: from the father, from the mother
  std::vector<double> y;
};

// "0110" -> {0, 1, 1, 0}
inline Hap hap(const std::string& alleles) {
  Hap h;
  for (char c : alleles) h.push_back(c - '0');
  return h;
}

// What a run hands the test, for the sample installed last: its markers and
// analysis points, the permutations to run, and the generator to draw from.
struct Installed {
  int nmarker = 0, npoint = 0, permu = 0;
  DVector mdist, loc1;
  UniformStream random;
  MarkerMap map() const { return MarkerMap{nmarker, mdist, npoint, loc1}; }
};
inline Installed installed;

// Sets installed: mdist = loc1 = positions, permu and the generator's first
// states; returns the families as a resolved sample.
inline Sample install(const std::vector<ResolvedFamily>& fams, const std::vector<double>& positions,
                      int permutations) {
  const int n = static_cast<int>(positions.size());
  installed.nmarker = installed.npoint = n;
  installed.mdist = dvector(1, n);
  installed.loc1 = dvector(1, n);
  for (int m = 1; m <= n; ++m) installed.mdist[m] = installed.loc1[m] = positions[m - 1];
  IVector numch = ivector(1, static_cast<int>(fams.size()));
  for (int i = 1; i <= numch.hi(); ++i) numch[i] = static_cast<int>(fams[i - 1].C1.size());
  Sample s = make_sample(numch, n);
  for (int i = 1; i <= s.families; ++i) {
    const ResolvedFamily& f = fams[i - 1];
    for (int m = 1; m <= n; ++m) {
      s.father1[i][m] = f.F1[m - 1];
      s.father2[i][m] = f.F2[m - 1];
      s.mother1[i][m] = f.M1[m - 1];
      s.mother2[i][m] = f.M2[m - 1];
      for (int k = 1; k <= s.numch[i]; ++k) {
        s.child1[i][k][m] = f.C1[k - 1][m - 1];
        s.child2[i][k][m] = f.C2[k - 1][m - 1];
      }
    }
    for (int k = 1; k <= s.numch[i]; ++k) s.y[i][k] = f.y[k - 1];
  }
  installed.permu = permutations;
  installed.random = UniformStream{};
  return s;
}

// The roles of s on the installed markers (after s is installed: the
// argument is evaluated first).
inline RoleHaplotypes installed_roles(const Sample& s) { return role_haplotypes(s, installed.map()); }

// The sharing test on the installed markers and permutations, with the
// options' two-sided comparison or sequential stop, drawing from the
// installed generator: certified_test on the sample's roles, as the test
// stage runs it without the allele test.
inline PermutationOutcome installed_test(const Sample& s, DRow pvalue, PermutationOptions options = {}) {
  options.permu = installed.permu;
  return certified_test(s, installed_roles(s), options, installed.random, pvalue);
}

enum class Spacing {
  regular,    // 0, 1, 2, ...
  gaps,       // increasing bp / 100000, some markers at the same position
  unsorted,   // bp / 100000 in no order
  clustered,  // three positions in no order, so that many points share an interval
};

struct RandomDesign {
  int families = 10;
  int min_offspring = 1, max_offspring = 1;
  int markers = 10;
  int alleles = 2;
  // Parents' haplotypes copy one of `pool` founders, each allele redrawn with
  // probability 1/8, so that long shared runs and duplicates are common;
  // with pool 0 every allele is drawn afresh.
  int pool = 0;
  Spacing spacing = Spacing::regular;
  std::uint64_t seed = 1;
};

class Draw {
 public:
  explicit Draw(std::uint64_t seed) : g_(seed) {}
  int below(int n) { return static_cast<int>(g_() % static_cast<std::uint64_t>(n)); }
  double uniform() { return static_cast<double>(g_() >> 11) * 0x1.0p-53; }

 private:
  std::mt19937_64 g_;
};

inline std::vector<double> random_positions(const RandomDesign& d) {
  Draw r(d.seed * 7919 + 1);
  std::vector<double> bp(d.markers);
  long long at = 0;
  for (int m = 0; m < d.markers; ++m) {
    if (d.spacing == Spacing::regular) bp[m] = m * 100000.0;
    if (d.spacing == Spacing::gaps) {
      if (m > 0 && r.below(5) > 0) at += 1 + r.below(90000);
      bp[m] = static_cast<double>(at);
    }
    if (d.spacing == Spacing::unsorted) bp[m] = static_cast<double>(r.below(2000000));
    if (d.spacing == Spacing::clustered) bp[m] = 100000.0 * r.below(3);
  }
  std::vector<double> pos(d.markers);
  for (int m = 0; m < d.markers; ++m) pos[m] = bp[m] / 100000 - bp[0] / 100000;
  return pos;
}

inline std::vector<ResolvedFamily> random_families(const RandomDesign& d) {
  Draw r(d.seed);
  std::vector<Hap> founders(d.pool, Hap(d.markers));
  for (Hap& h : founders)
    for (int& a : h) a = r.below(d.alleles);
  const auto parent_hap = [&] {
    Hap h(d.markers);
    const Hap* f = d.pool > 0 ? &founders[r.below(d.pool)] : nullptr;
    for (int m = 0; m < d.markers; ++m) h[m] = f != nullptr && r.below(8) > 0 ? (*f)[m] : r.below(d.alleles);
    return h;
  };
  std::vector<ResolvedFamily> fams(d.families);
  for (ResolvedFamily& f : fams) {
    f.F1 = parent_hap();
    f.F2 = parent_hap();
    f.M1 = parent_hap();
    f.M2 = parent_hap();
    const int kids = d.min_offspring + r.below(d.max_offspring - d.min_offspring + 1);
    for (int k = 0; k < kids; ++k) {
      Hap c1 = r.below(2) ? f.F1 : f.F2, c2 = r.below(2) ? f.M1 : f.M2;
      if (r.below(4) == 0) std::swap(c1, c2);  // a received pair matches in either order
      f.C1.push_back(c1);
      f.C2.push_back(c2);
      f.y.push_back(4 * r.uniform() - 2);
    }
  }
  return fams;
}

inline std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

}  // namespace qt::testing
