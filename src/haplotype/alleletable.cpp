/*
 * Copies rows out or onto one another in whichever vector is live, bytes or ints, and moves the
 * table from bytes to ints.
 */
#include "haplotype/alleletable.h"

#include <algorithm>

namespace qt {

// Both factors are widened before multiplying, so 100000 x 50000 does not overflow int.
AlleleTable::AlleleTable(int N, int M)
    : N_(N), M_(M), narrow_(static_cast<std::size_t>(N) * static_cast<std::size_t>(M), 0) {}

void AlleleTable::copy_row(int k, IRow dst, int M) const {
  const std::size_t at = offset(k, 1);
  if (bytes()) {
    for (int m = 1; m <= M; ++m) dst[m] = narrow_[at + static_cast<std::size_t>(m - 1)];
  } else {
    for (int m = 1; m <= M; ++m) dst[m] = wide_[at + static_cast<std::size_t>(m - 1)];
  }
}

void AlleleTable::assign_row(int to, int from) {
  const auto M = static_cast<std::ptrdiff_t>(M_);
  if (bytes())
    std::copy_n(narrow_.begin() + static_cast<std::ptrdiff_t>(offset(from, 1)), M,
                narrow_.begin() + static_cast<std::ptrdiff_t>(offset(to, 1)));
  else
    std::copy_n(wide_.begin() + static_cast<std::ptrdiff_t>(offset(from, 1)), M,
                wide_.begin() + static_cast<std::ptrdiff_t>(offset(to, 1)));
}

// The swap frees the byte storage, which clear() would keep allocated; it must follow the copy
// that reads it.
void AlleleTable::widen() {
  wide_.assign(narrow_.begin(), narrow_.end());
  std::vector<std::uint8_t>().swap(narrow_);
  wide_form_ = true;
}

}  // namespace qt
