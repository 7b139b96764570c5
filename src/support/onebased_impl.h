// Template definitions for the one-based tables; included by onebased.h only.
#pragma once

#include <cstdlib>

namespace qt {

inline bool checked_product(std::int64_t a, std::int64_t b, std::int64_t* out) {
  return !__builtin_mul_overflow(a, b, out);
}

template <class T>
void Vector<T>::release() {
  std::free(first_);
  first_ = nullptr;
  lo_ = 1;
  hi_ = 0;
}

template <class T>
template <class RowHi>
Matrix<T> Matrix<T>::make(std::int64_t rlo, std::int64_t rhi, std::int64_t clo, RowHi rowhi) {
  Matrix m;
  const std::int64_t nr = rhi - rlo + 1;
  m.rows_ = static_cast<Handle*>(alloc_block(nr, sizeof(Handle), "allocation failure 1 in matrix()"));
  m.rlo_ = rlo;
  m.rhi_ = rlo - 1;  // holds no row until the elements are had
  m.clo_ = clo;
  // All rows in one block, row after row: tables of many short rows (a
  // family's configurations) cost one allocation, not one per row.
  std::int64_t total = 0;
  for (std::int64_t r = rlo; r <= rhi; ++r) {
    const std::int64_t n = rowhi(r) - clo + 1;
    if (n < 0 || __builtin_add_overflow(total, n, &total)) nrerror("allocation failure 2 in matrix()");
  }
  m.block_ = static_cast<T*>(alloc_block(total, sizeof(T), "allocation failure 2 in matrix()"));
  T* p = m.block_;
  for (std::int64_t r = rlo; r <= rhi; ++r) {
    const std::int64_t hi = rowhi(r);
    m.rows_[r - rlo] = Handle{p, hi};
    p += hi - clo + 1;
  }
  m.rhi_ = rhi;
  return m;
}

template <class T>
void Matrix<T>::release() {
  std::free(block_);
  std::free(rows_);
  block_ = nullptr;
  rows_ = nullptr;
  rlo_ = 1;
  rhi_ = 0;
  clo_ = 1;
}

template <class T>
Array3<T>::Array3(std::int64_t alo, std::int64_t ahi, std::int64_t blo, std::int64_t bhi,
                  std::int64_t clo, std::int64_t chi)
    : alo_(alo), ahi_(ahi), blo_(blo), bhi_(bhi), clo_(clo), chi_(chi) {
  const std::int64_t na = ahi - alo + 1, nb = bhi - blo + 1, nc = chi - clo + 1;
  const char* m1 = "allocation failure in 1 in d3tensor()";
  const char* m2 = "allocation failure 2 in d3tensor()";
  const char* m3 = "allocation failure 3 in d3tensor()";
  std::int64_t nab = 0, nabc = 0;
  if (na < 0) nrerror(m1);
  top_ = static_cast<T***>(alloc_block(na + 1, sizeof(T**), m1));
  if (nb < 0 || !checked_product(na, nb, &nab)) nrerror(m2);
  second_ = static_cast<T**>(alloc_block(nab + 1, sizeof(T*), m2));
  if (nc < 0 || !checked_product(nab, nc, &nabc)) nrerror(m3);
  elems_ = static_cast<T*>(alloc_block(nabc + 1, sizeof(T), m3));
  // Link the handles: t[alo][blo] starts at the first used element, row
  // t[a][b+1] Nc elements after t[a][b], plane a+1 Nb rows after plane a.
  for (std::int64_t a = 0; a < na; ++a) {
    top_[1 + a] = second_ + 1 + a * nb;
    for (std::int64_t b = 0; b < nb; ++b) second_[1 + a * nb + b] = elems_ + 1 + (a * nb + b) * nc;
  }
}

template <class T>
void Array3<T>::release() {
  std::free(elems_);
  std::free(second_);
  std::free(top_);
  elems_ = nullptr;
  second_ = nullptr;
  top_ = nullptr;
  alo_ = blo_ = clo_ = 1;
  ahi_ = bhi_ = chi_ = 0;
}

}  // namespace qt
