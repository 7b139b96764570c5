#include "estimation/block_codes.h"

#include <gtest/gtest.h>

#include <vector>

#include "haplotype/primitives.h"
namespace qt {
namespace {

IVector radix_vector(const std::vector<int>& r) {
  IVector v = ivector(1, static_cast<std::int64_t>(r.size()));
  for (std::size_t m = 0; m < r.size(); ++m) v[static_cast<std::int64_t>(m) + 1] = r[m];
  return v;
}

// Every code of each radix set decodes as Arrayindex decodes it, and encodes
// back as INdex encodes it: radices that are all powers of two (shifts),
// mixed ones (divisions), a radix of 1 and a single marker.
TEST(BlockCodes, CodesEveryAlleleVectorAsIndexAndArrayindex) {
  const std::vector<std::vector<int>> radix_sets = {
      {2, 2, 2, 2, 2}, {3, 2, 5}, {4, 1, 8}, {2, 3}, {7}, {1, 1}, {5, 4, 3, 2}};
  for (const std::vector<int>& radices : radix_sets) {
    const int n = static_cast<int>(radices.size());
    const IVector R = radix_vector(radices);
    std::int64_t codes = 1;
    for (int r : radices) codes *= r;
    const BlockCodes decoder(n, R);
    IVector plain = ivector(1, n);
    std::vector<int> fast(static_cast<std::size_t>(n) + 1, -7);
    for (std::int64_t code = 0; code < codes; ++code) {
      Arrayindex(code, plain, n, R);
      decoder.decode(code, fast.data());
      for (int m = 1; m <= n; ++m) ASSERT_EQ(fast[m], plain[m]) << "code " << code << " marker " << m;
      ASSERT_EQ(decoder.encode(plain), INdex(plain, n, R)) << "code " << code;
      ASSERT_EQ(decoder.encode(plain), code);
    }
  }
}

// pairs_explain is compgens at tolerance 0 for every pair of haplotype and
// genotype alleles over {-1, 0, 1} at two markers (3^8 cases), so each
// marker's way to match or miss meets each other's.
TEST(BlockCodes, AgreesWithCompgensAtToleranceZero) {
  const int n = 2;
  std::vector<int> A(n + 1), B(n + 1);  // indexed 1..n
  IVector C = ivector(1, n), D = ivector(1, n);
  const CIRow a(A.data() + 1, 1, n), b(B.data() + 1, 1, n);
  int explained = 0, cases = 0;
  for (int x = 0; x < 6561; ++x, ++cases) {
    int rest = x;
    for (int m = 1; m <= n; ++m) {
      A[m] = rest % 3 - 1, rest /= 3;
      B[m] = rest % 3 - 1, rest /= 3;
      C[m] = rest % 3 - 1, rest /= 3;
      D[m] = rest % 3 - 1, rest /= 3;
    }
    const bool plain = compgens(a, b, C, D, n, 0) == 1;
    ASSERT_EQ(pairs_explain(A.data(), B.data(), C, D, n), plain) << "case " << x;
    explained += plain;
  }
  // Both answers occur.
  EXPECT_GT(explained, 0);
  EXPECT_LT(explained, cases);
}

}  // namespace
}  // namespace qt
