// Genotype and haplotype primitives: compatibility tests that tolerate
// missing alleles (-1), the mixed-radix haplotype code, and vector helpers.
#pragma once

#include <cstdint>

#include "support/onebased.h"

namespace qt {

// 1 if the pair (a, b) can be the genotype (g1, g2); missing alleles are
// looked for on the genotype side only.  Inline, as the enumeration's
// inner loops call it per candidate.
inline int compgp(int a, int b, int g1, int g2) {
  if (g1 != -1 && g2 != -1) return ((a == g1 && b == g2) || (a == g2 && b == g1)) ? 1 : 0;
  if (g1 != -1) return (a == g1 || b == g1) ? 1 : 0;
  if (g2 != -1) return (a == g2 || b == g2) ? 1 : 0;
  return 1;
}

// 1 if child genotype (e, f) can take one allele of father pair (a, b) and
// one of mother pair (c, d); missing alleles on the child side only.
inline int compgencc(int a, int b, int c, int d, int e, int f) {
  if (e != -1 && f != -1) {
    return ((a == e && c == f) || (a == f && c == e) || (a == e && d == f) || (a == f && d == e) ||
            (b == f && c == e) || (b == e && c == f) || (b == f && d == e) || (b == e && d == f))
               ? 1
               : 0;
  }
  if (e != -1 || f != -1) {
    const int known = (e != -1) ? e : f;
    return (known == a || known == b || known == c || known == d) ? 1 : 0;
  }
  return 1;
}

// 1 if the pairs (A[m], B[m]) mismatch the genotypes (C[m], D[m]) in at most
// t alleles in all over markers 1..n.
int compgens(CIRow A, CIRow B, CIRow C, CIRow D, int n, int t);

// Haplotype code of v[1..n] in mixed radix R[1..n], position 1 least
// significant: v[1] + R[1]*v[2] + R[1]*R[2]*v[3] + ...  Held in 64 bits, so
// codes are exact while the product of the radices fits in int64.
std::int64_t INdex(CIRow v, int n, CIRow R);

// Inverse of INdex: fills v[1..n] from code (the top digit is not reduced).
void Arrayindex(std::int64_t code, IRow v, int n, CIRow R);

// 1 if A[m] == B[m] for m = 1..n.
int compvect(CIRow A, CIRow B, int n);

// dst[1..n] = src[1..n]; source first, destination second.
void cpvect(CIRow src, IRow dst, int n);

}  // namespace qt
