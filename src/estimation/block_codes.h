// What the enumeration and its self-check do once per configuration:
// encoding and decoding a block's haplotype codes with the place values
// worked out once per block, and the zero-mismatch agreement of a parent's
// two haplotypes with the parent's genotype on plain arrays.  INdex,
// Arrayindex and compgens (t = 0) give the same answers; these only spare
// the per-call radix products, the divisions by radices that are powers of
// two and the one-based views.
#pragma once

#include <cstdint>
#include <vector>

#include "support/onebased.h"

namespace qt {

class BlockCodes {
 public:
  // Codes over markers 1..n of radices R[1..n].
  BlockCodes(int n, CIRow R) : n_(n), place_(static_cast<std::size_t>(n) + 1, 1), shift_(place_.size(), 0) {
    for (int m = 2; m <= n; ++m) place_[m] = place_[m - 1] * R[m - 1];
    for (int m = 1; m <= n && powers_of_two_; ++m) {
      const int r = R[m];
      if (r <= 0 || (r & (r - 1)) != 0) powers_of_two_ = false;
    }
    if (powers_of_two_)
      for (int m = 1; m <= n; ++m) shift_[m] = __builtin_ctzll(static_cast<std::uint64_t>(place_[m]));
  }
  int markers() const { return n_; }

  // The code of alleles v[1..n], as INdex (codes that fit in 64 bits).
  std::int64_t encode(CIRow v) const {
    std::int64_t code = v[1];
    for (int m = 2; m <= n_; ++m) code += place_[m] * v[m];
    return code;
  }

  // v[1..n] from a code >= 0, as Arrayindex (the top digit not reduced).
  void decode(std::int64_t code, int* v) const {
    if (powers_of_two_) {
      for (int m = n_; m >= 2; --m) {
        v[m] = static_cast<int>(code >> shift_[m]);
        code &= place_[m] - 1;
      }
    } else {
      for (int m = n_; m >= 2; --m) {
        v[m] = static_cast<int>(code / place_[m]);
        code -= static_cast<std::int64_t>(v[m]) * place_[m];
      }
    }
    if (n_ >= 1) v[1] = static_cast<int>(code);
  }

 private:
  int n_;
  std::vector<std::int64_t> place_;  // [m] R[1] * ... * R[m - 1]
  std::vector<int> shift_;           // [m] log2 place_[m], used when every radix is a power of two
  bool powers_of_two_ = true;
};

// compgens(A, B, C, D, n, 0) == 1 on plain arrays indexed 1..n: the pairs
// (A[m], B[m]) explain the genotypes (C[m], D[m]) without a mismatch, missing
// alleles (-1) matching anything as there.
inline bool pairs_explain(const int* A, const int* B, CIRow C, CIRow D, int n) {
  const int* c1 = C.first() + (1 - C.lo());  // C[1], D[1]: the views start at index 1 or before
  const int* d1 = D.first() + (1 - D.lo());
  for (int m = 1; m <= n; ++m) {
    const int a = A[m], b = B[m], c = c1[m - 1], d = d1[m - 1];
    const int k = (a == -1) + (b == -1) + (c == -1) + (d == -1);
    if (k >= 2) continue;
    if (k == 0) {
      if (!((a == c && b == d) || (b == c && a == d))) return false;
    } else if (a == -1) {
      if (b != c && b != d) return false;
    } else if (b == -1) {
      if (a != c && a != d) return false;
    } else if (c == -1) {
      if (d != a && d != b) return false;
    } else {
      if (c != a && c != b) return false;
    }
  }
  return true;
}

}  // namespace qt
