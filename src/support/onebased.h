// One-based tables: vectors, matrices, ragged matrices and three-index arrays.
//
// Every table is indexed from the lower bound it was allocated with (1 in every
// use).  No view is ever made by offsetting a pointer before the start of its
// block: a view keeps a pointer to its first element and its lower bound, and
// index i reads element i - lo.  A row of a matrix, or t[a][b] of a
// three-index array, is a Row and can be passed wherever a vector is expected.
//
// Allocation either succeeds or ends the process through nrerror (three lines
// on standard error, exit status 1); zero-element requests are served.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#ifdef QTSHARE_BOUNDS_CHECK
#define QT_CHECK_INDEX(i, lo, hi) ::qt::check_index((i), (lo), (hi))
#else
#define QT_CHECK_INDEX(i, lo, hi) ((void)0)
#endif

namespace qt {

// Prints the fatal allocation message and exits with status 1.
[[noreturn]] void nrerror(const char* text);

// Aborts on an index outside lo..hi (only in bounds-checked builds).
void check_index(std::int64_t i, std::int64_t lo, std::int64_t hi);

// Raw block of n elements (n >= 0), or nrerror(text) when it cannot be had.
void* alloc_block(std::int64_t n, std::size_t elem_size, const char* text);

// A non-owning one-based view of hi - lo + 1 consecutive elements.
template <class T>
class Row {
 public:
  Row() = default;
  Row(T* first, std::int64_t lo, std::int64_t hi) : first_(first), lo_(lo), hi_(hi) {}
  // A mutable row is also a read-only row.
  template <class U, class = std::enable_if_t<std::is_same_v<const U, T>>>
  Row(const Row<U>& r) : first_(r.first()), lo_(r.lo()), hi_(r.hi()) {}

  T& operator[](std::int64_t i) const {
    QT_CHECK_INDEX(i, lo_, hi_);
    return first_[i - lo_];
  }
  T* first() const { return first_; }  // the element at index lo
  std::int64_t lo() const { return lo_; }
  std::int64_t hi() const { return hi_; }
  std::int64_t size() const { return hi_ - lo_ + 1; }

 private:
  T* first_ = nullptr;
  std::int64_t lo_ = 1;
  std::int64_t hi_ = 0;
};

// An owning one-based vector with indices lo..hi (ivector, dvector).
template <class T>
class Vector {
 public:
  Vector() = default;
  Vector(std::int64_t lo, std::int64_t hi, const char* text)
      : first_(static_cast<T*>(alloc_block(hi - lo + 1, sizeof(T), text))), lo_(lo), hi_(hi) {}
  Vector(Vector&& o) noexcept { swap(o); }
  Vector& operator=(Vector&& o) noexcept {
    Vector t(std::move(o));
    swap(t);
    return *this;
  }
  Vector(const Vector&) = delete;
  Vector& operator=(const Vector&) = delete;
  ~Vector() { release(); }

  T& operator[](std::int64_t i) const {
    QT_CHECK_INDEX(i, lo_, hi_);
    return first_[i - lo_];
  }
  operator Row<T>() const { return Row<T>(first_, lo_, hi_); }
  operator Row<const T>() const { return Row<const T>(first_, lo_, hi_); }
  Row<T> row() const { return Row<T>(first_, lo_, hi_); }
  T* first() const { return first_; }
  std::int64_t lo() const { return lo_; }
  std::int64_t hi() const { return hi_; }
  std::int64_t size() const { return hi_ - lo_ + 1; }
  bool empty_handle() const { return first_ == nullptr; }
  void release();

 private:
  void swap(Vector& o) noexcept {
    std::swap(first_, o.first_);
    std::swap(lo_, o.lo_);
    std::swap(hi_, o.hi_);
  }
  T* first_ = nullptr;
  std::int64_t lo_ = 1;
  std::int64_t hi_ = 0;
};

// An owning one-based matrix: a table of row handles into one block holding
// the rows one after another.  Rows of a ragged matrix have their own upper
// column bounds.
template <class T>
class Matrix {
 public:
  struct Handle {
    T* first;
    std::int64_t hi;
  };

  Matrix() = default;
  Matrix(Matrix&& o) noexcept { swap(o); }
  Matrix& operator=(Matrix&& o) noexcept {
    Matrix t(std::move(o));
    swap(t);
    return *this;
  }
  Matrix(const Matrix&) = delete;
  Matrix& operator=(const Matrix&) = delete;
  ~Matrix() { release(); }

  // Rows rlo..rhi; row r has columns clo..rowhi(r).
  template <class RowHi>
  static Matrix make(std::int64_t rlo, std::int64_t rhi, std::int64_t clo, RowHi rowhi);

  Row<T> operator[](std::int64_t r) const {
    QT_CHECK_INDEX(r, rlo_, rhi_);
    const Handle& h = rows_[r - rlo_];
    return Row<T>(h.first, clo_, h.hi);
  }
  std::int64_t rlo() const { return rlo_; }
  std::int64_t rhi() const { return rhi_; }
  std::int64_t clo() const { return clo_; }
  void release();

 private:
  void swap(Matrix& o) noexcept {
    std::swap(rows_, o.rows_);
    std::swap(block_, o.block_);
    std::swap(rlo_, o.rlo_);
    std::swap(rhi_, o.rhi_);
    std::swap(clo_, o.clo_);
  }
  Handle* rows_ = nullptr;
  T* block_ = nullptr;  // the elements of every row
  std::int64_t rlo_ = 1;
  std::int64_t rhi_ = 0;
  std::int64_t clo_ = 1;
};

// One first index of a three-index array: its second-level handles.
template <class T>
class Plane {
 public:
  Plane(T* const* handles, std::int64_t blo, std::int64_t bhi, std::int64_t clo, std::int64_t chi)
      : handles_(handles), blo_(blo), bhi_(bhi), clo_(clo), chi_(chi) {}
  Row<T> operator[](std::int64_t b) const {
    QT_CHECK_INDEX(b, blo_, bhi_);
    return Row<T>(handles_[b - blo_], clo_, chi_);
  }

 private:
  T* const* handles_;
  std::int64_t blo_, bhi_, clo_, chi_;
};

// An owning three-index array t[a][b][c]: all elements in one block, third
// index fastest, then second, then first.
template <class T>
class Array3 {
 public:
  Array3() = default;
  Array3(std::int64_t alo, std::int64_t ahi, std::int64_t blo, std::int64_t bhi, std::int64_t clo,
         std::int64_t chi);
  Array3(Array3&& o) noexcept { swap(o); }
  Array3& operator=(Array3&& o) noexcept {
    Array3 t(std::move(o));
    swap(t);
    return *this;
  }
  Array3(const Array3&) = delete;
  Array3& operator=(const Array3&) = delete;
  ~Array3() { release(); }

  Plane<T> operator[](std::int64_t a) const {
    QT_CHECK_INDEX(a, alo_, ahi_);
    return Plane<T>(top_[1 + (a - alo_)], blo_, bhi_, clo_, chi_);
  }
  void release();

 private:
  void swap(Array3& o) noexcept {
    std::swap(top_, o.top_);
    std::swap(second_, o.second_);
    std::swap(elems_, o.elems_);
    std::swap(alo_, o.alo_);
    std::swap(ahi_, o.ahi_);
    std::swap(blo_, o.blo_);
    std::swap(bhi_, o.bhi_);
    std::swap(clo_, o.clo_);
    std::swap(chi_, o.chi_);
  }
  // Each of the three blocks has a spare first slot; the used slots follow it.
  T*** top_ = nullptr;
  T** second_ = nullptr;
  T* elems_ = nullptr;
  std::int64_t alo_ = 1, ahi_ = 0, blo_ = 1, bhi_ = 0, clo_ = 1, chi_ = 0;
};

using IVector = Vector<int>;
using LVector = Vector<std::int64_t>;
using DVector = Vector<double>;
using IMatrix = Matrix<int>;
using DMatrix = Matrix<double>;
using IArray = Array3<int>;
using IRow = Row<int>;
using DRow = Row<double>;
using CIRow = Row<const int>;
using CDRow = Row<const double>;

// The allocators.  Every table releases itself, or earlier on release().
IVector ivector(std::int64_t lo, std::int64_t hi);
DVector dvector(std::int64_t lo, std::int64_t hi);
// 64-bit integer vector (haplotype codes, product indices); reports like ivector.
LVector lvector(std::int64_t lo, std::int64_t hi);
IMatrix imatrix(std::int64_t rlo, std::int64_t rhi, std::int64_t clo, std::int64_t chi);
DMatrix matrix(std::int64_t rlo, std::int64_t rhi, std::int64_t clo, std::int64_t chi);
// Rows rlo..rhi; the k-th row (k = 1, 2, ...) has columns 1..rowlen[k].
IMatrix ihmatrix(std::int64_t rlo, std::int64_t rhi, CIRow rowlen);
IArray iarray(std::int64_t alo, std::int64_t ahi, std::int64_t blo, std::int64_t bhi,
              std::int64_t clo, std::int64_t chi);

}  // namespace qt

#include "support/onebased_impl.h"
