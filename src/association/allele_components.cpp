/*
 * Turns haplotypes and trait values into signed family terms, one column per counted allele. A
 * serial pass fixes each marker's column range, so the parallel pass can fill columns
 * independently. Statistics computed per column then let the lookup pick a marker's strongest one.
 */
#include "association/allele_components.h"

#include <algorithm>
#include <cmath>

namespace qt {

AlleleComponents allele_components(const Sample& s, const RoleHaplotypes& set, int npoint) {
  const int sample = s.families;
  const CIRow numch = s.numch;
  const DMatrix& y = s.y;
  AlleleComponents a;
  a.first.assign(npoint + 1, 0);
  for (int p = 1; p <= npoint; ++p) {
    int top = 0;
    for (int d = 0; d < set.count; ++d) top = std::max(top, set.haplotype(d)[p - 1]);
    if (top <= 1) {
      a.allele.push_back(-1);
    } else {
      // Codes below top that no haplotype carries still get a column, so k stays the allele code.
      for (int k = 0; k <= top; ++k) a.allele.push_back(k);
    }
    a.first[p] = static_cast<int>(a.allele.size());
  }
  Components& c = a.c;
  const int columns = a.first[npoint];
  c.sample = sample;
  c.npoint = columns;
  // Rounds up to whole groups of four: 5 columns need 2 groups, whose 3 spare lanes stay zero.
  c.groups = columns / 4 + (columns % 4 != 0 ? 1 : 0);
  c.z.assign(static_cast<std::size_t>(c.groups) * sample * 8, 0.0);
  std::vector<int> marker(columns);
  for (int p = 1; p <= npoint; ++p)
    for (int i = a.first[p - 1]; i < a.first[p]; ++i) marker[i] = p;
#pragma omp parallel for schedule(static)
  for (int i = 0; i < columns; ++i) {
    const int p = marker[i], k = a.allele[i];
    const auto carries = [&set, p, k](int d) {
      const int allele = set.haplotype(d)[p - 1];
      return (k < 0 ? allele != 0 : allele == k) ? 1 : 0;
    };
    for (int j = 1; j <= sample; ++j) {
      // Keeps the zeros assigned above and avoids dividing by zero.
      if (numch[j] < 1) continue;
      double fa = 0, mo = 0;
      for (int o = 1; o <= numch[j]; ++o) {
        const RoleIds& r = set.of(j, o);
        fa += (carries(r[Tf]) - carries(r[Nf])) * y[j][o];
        mo += (carries(r[Tm]) - carries(r[Nm])) * y[j][o];
      }
      c.z[c.at(j, i + 1)] = fa / numch[j];
      c.z[c.at(j, i + 1) + 4] = mo / numch[j];
    }
  }
  return a;
}

int largest_column(const AlleleComponents& a, const std::vector<double>& stat, int p) {
  // Indices are 0-based: with first = {0, 1, 4}, marker 2 scans 1 to 3.
  int best = a.first[p - 1];
  for (int i = best + 1; i < a.first[p]; ++i)
    if (std::fabs(stat[i]) > std::fabs(stat[best])) best = i;
  return best;
}

}  // namespace qt
