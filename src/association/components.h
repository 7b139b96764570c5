// Family components and observed statistics of the sharing test.
#pragma once

#include <vector>

#include "association/roles.h"
#include "association/statistic.h"
#include "haplotype/sample.h"

namespace qt {

// The family components of every analysis point, four points side by side:
// for the points 4v+1..4v+4 and family j, zpat at z[(v * sample + j - 1) * 8
// + 0..3] and zmat at + 4..7; points past npoint are 0.
struct Components {
  int sample = 0;  // families
  int npoint = 0;  // analysis points
  int groups = 0;  // v = 0..groups-1
  std::vector<double> z;
  std::size_t at(int j, int p) const {
    return (static_cast<std::size_t>((p - 1) / 4) * sample + j - 1) * 8 + (p - 1) % 4;
  }
  double pat(int j, int p) const { return z[at(j, p)]; }
  double mat(int j, int p) const { return z[at(j, p) + 4]; }
};

// zpat and zmat at points 1..npoint from the scores score[(p - 1) *
// set.count + d]: the received-minus-other score times the offspring's trait
// in s, summed over the offspring in order and divided by the offspring count
// as a real.  A family without offspring has components 0.
Components family_components(const Sample& s, const RoleHaplotypes& set, const std::vector<double>& score,
                             int npoint);

// stat[p - 1] for p = 1..npoint: S / sqrt(sample * Q) over the family terms
// zpat + zmat (families in order), 0 when Q < kStatFloor.
std::vector<double> observed_statistics(const Components& c);

// Ends the run when a statistic, observed or under any sign flip, would not
// be a finite number: a component, or the sum of (|zpat| + |zmat|)^2 over the
// families that bounds every permutation's Q, overflows.  Traits or positions
// of enormous magnitude do this; the message names the marker and the value.
// With first, point p belongs to the marker m with first[m - 1] < p <=
// first[m] (the allele test's columns); without it, to marker p.
void require_finite_statistics(const Components& c, const std::vector<int>* first = nullptr);

}  // namespace qt
