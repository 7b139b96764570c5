/*
 * Compares genotypes and haplotypes held as one-based vectors, and turns a haplotype into one
 * integer code and back; the round trip needs the same radices both ways.
 */
#include "haplotype/primitives.h"

namespace qt {

int compgens(CIRow A, CIRow B, CIRow C, CIRow D, int n, int t) {
  int s = 0;
  for (int m = 1; m <= n; ++m) {
    const int a = A[m], b = B[m], c = C[m], d = D[m];
    const int k = (a == -1) + (b == -1) + (c == -1) + (d == -1);
    // With two or more of the four alleles missing, the marker counts as no mismatch.
    if (k >= 2) continue;
    if (k == 0) {
      if (a != c && a != d && b != c && b != d) {
        // Pair (1,1) adds 2 against (2,3) but 1 against (1,2).
        s += 2;
      } else if (!((a == c && b == d) || (b == c && a == d))) {
        s += 1;
      }
    } else if (a == -1) {
      if (b != c && b != d) s += 1;
    } else if (b == -1) {
      if (a != c && a != d) s += 1;
    } else if (c == -1) {
      if (d != a && d != b) s += 1;
    } else {
      if (c != a && c != b) s += 1;
    }
    if (s > t) return 0;
  }
  return 1;
}

std::int64_t INdex(CIRow v, int n, CIRow R) {
  std::int64_t result = v[1];
  std::int64_t p = 1;
  for (int m = 2; m <= n; ++m) {
    p *= R[m - 1];
    result += p * v[m];
  }
  return result;
}

void Arrayindex(std::int64_t code, IRow v, int n, CIRow R) {
  std::int64_t c = 1;
  for (int m = 1; m < n; ++m) c *= R[m];  // R[1]*...*R[n-1]
  for (int i = 1; i <= n; ++i) {
    const int pos = n - i + 1;
    // Radices (3,4), code 7: c is 3, v[2] = 2, remainder 1, then v[1] = 1.
    v[pos] = static_cast<int>(code / c);
    code -= static_cast<std::int64_t>(v[pos]) * c;
    // The guard keeps R[0] from being read.
    if (i < n) c /= R[n - i];
  }
}

int compvect(CIRow A, CIRow B, int n) {
  for (int m = 1; m <= n; ++m)
    if (A[m] != B[m]) return 0;
  return 1;
}

void cpvect(CIRow src, IRow dst, int n) {
  for (int m = 1; m <= n; ++m) dst[m] = src[m];
}

}  // namespace qt
