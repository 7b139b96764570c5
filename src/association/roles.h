// Transmission roles of every offspring, with each distinct haplotype
// numbered once: the scores depend only on a haplotype's alleles, so they
// are computed per distinct haplotype and looked up per offspring.
#pragma once

#include <array>
#include <vector>

#include "association/marker_map.h"
#include "haplotype/sample.h"

namespace qt {

// Which parental haplotypes offspring k of family i received: the first of
// the four cases that holds, 1 (F1, M1), 2 (F1, M2), 3 (F2, M1), 4 (F2, M2),
// the offspring's two haplotypes matching in either order.  0 when none
// holds, which phase resolution rules out.
int transmission_case(const Sample& s, int i, int k);

// The four roles in their fixed order: the father's received and other
// haplotype, the mother's received and other haplotype.
enum Role { Tf = 0, Nf = 1, Tm = 2, Nm = 3 };
using RoleIds = std::array<int, 4>;

struct RoleHaplotypes {
  // Distinct haplotypes, numbered 0..count-1 in the order they first appear
  // in the reference sequence (every role haplotype is a reference one: the
  // roles are the family's four parental haplotypes).
  int count = 0;
  int nmark = 0;
  MarkerMap map;  // the markers' positions and the analysis points
  std::vector<int> alleles;  // count x nmark: alleles[d * nmark + m - 1] at marker m
  // The reference sequence: for every family with offspring, in family
  // order, its offspring 1's four roles (Tf, Nf, Tm, Nm).
  std::vector<int> refs;
  std::vector<RoleIds> role;  // every offspring's roles, families and offspring in order
  std::vector<int> first;     // first[i]: index in role of family i's offspring 1 (i = 1..sample)

  const RoleIds& of(int i, int k) const { return role[first[i] + k - 1]; }
  const int* haplotype(int d) const { return alleles.data() + static_cast<std::size_t>(d) * nmark; }
};

// The roles of every offspring k = 1..numch[i] from the resolved sample.
// An offspring that matches no case keeps case 1's roles.  A family without
// offspring has no roles and no place in the reference sequence.  The set
// keeps `map` for the scores.
RoleHaplotypes role_haplotypes(const Sample& s, const MarkerMap& map);

}  // namespace qt
