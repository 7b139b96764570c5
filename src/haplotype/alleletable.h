// The alleles of a table of haplotypes over M markers: N x M allele codes,
// one byte each while every code is 0..255 (markers of at most 256 alleles),
// four bytes each once a code does not fit.  Large samples carry hundreds of
// thousands of joined haplotypes, so the byte form is what keeps the table
// small; the two forms read alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/onebased.h"

namespace qt {

// A read-only view of one haplotype's alleles, markers 1..M.
class AlleleRow {
 public:
  AlleleRow(const std::uint8_t* narrow, const int* wide) : narrow_(narrow), wide_(wide) {}
  int operator[](std::int64_t m) const { return narrow_ != nullptr ? narrow_[m - 1] : wide_[m - 1]; }

 private:
  const std::uint8_t* narrow_;
  const int* wide_;
};

class AlleleTable {
 public:
  AlleleTable() = default;
  // N haplotypes over M markers, every allele 0.
  AlleleTable(int N, int M);

  int haplotypes() const { return N_; }
  int markers() const { return M_; }
  bool bytes() const { return !wide_form_; }  // one byte per allele

  AlleleRow operator[](int k) const {
    QT_CHECK_INDEX(k, 1, N_);
    const std::size_t at = offset(k, 1);
    return bytes() ? AlleleRow(narrow_.data() + at, nullptr) : AlleleRow(nullptr, wide_.data() + at);
  }
  // Allele a of haplotype k at marker m; a code outside 0..255 turns the
  // table into four bytes per allele.
  void set(int k, int m, int a) {
    QT_CHECK_INDEX(k, 1, N_);
    QT_CHECK_INDEX(m, 1, M_);
    if (bytes() && (a < 0 || a > 255)) widen();
    if (bytes())
      narrow_[offset(k, m)] = static_cast<std::uint8_t>(a);
    else
      wide_[offset(k, m)] = a;
  }
  // dst[1..M] = haplotype k's alleles at markers 1..M (M <= markers()).
  void copy_row(int k, IRow dst, int M) const;
  // Haplotype `to` takes the alleles of haplotype `from`.
  void assign_row(int to, int from);

 private:
  std::size_t offset(int k, int m) const {
    return static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(M_) + static_cast<std::size_t>(m - 1);
  }
  void widen();

  int N_ = 0, M_ = 0;
  bool wide_form_ = false;
  std::vector<std::uint8_t> narrow_;
  std::vector<int> wide_;
};

}  // namespace qt
