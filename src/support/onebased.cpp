#include "support/onebased.h"

#include "support/fail.h"
#include "support/frozen_messages.h"
#include "support/staged_output.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qt {

void nrerror(const char* text) {
  // A worker of a parallel loop hands the message to the loop's owner; the
  // usual path allocates nothing, since the heap may be exhausted.
  if (stops_deferred())
    stop_run(std::string(frozen::kAllocationHead) + text + "\n" + frozen::kAllocationTail, 1);
  discard_outputs();
  std::fflush(stdout);
  std::fputs(frozen::kAllocationHead, stderr);
  std::fprintf(stderr, "%s\n", text);
  std::fputs(frozen::kAllocationTail, stderr);
  end_run(1);
}

void check_index(std::int64_t i, std::int64_t lo, std::int64_t hi) {
  if (i < lo || i > hi) {
    std::fprintf(stderr, "qtshare: internal error: index %lld outside %lld..%lld\n",
                 static_cast<long long>(i), static_cast<long long>(lo), static_cast<long long>(hi));
    std::abort();
  }
}

void* alloc_block(std::int64_t n, std::size_t elem_size, const char* text) {
  if (n < 0) nrerror(text);
  std::int64_t bytes = 0;
  if (__builtin_mul_overflow(n, static_cast<std::int64_t>(elem_size), &bytes)) nrerror(text);
  // A zero-element request gets a valid block of its own.
  void* p = std::malloc(bytes > 0 ? static_cast<std::size_t>(bytes) : 1);
  if (p == nullptr) nrerror(text);
  return p;
}

IVector ivector(std::int64_t lo, std::int64_t hi) {
  // The integer vector reports with the real vector's text.
  return IVector(lo, hi, "allocation failure in dvector()");
}

DVector dvector(std::int64_t lo, std::int64_t hi) {
  return DVector(lo, hi, "allocation failure in dvector()");
}

LVector lvector(std::int64_t lo, std::int64_t hi) {
  return LVector(lo, hi, "allocation failure in dvector()");
}

IMatrix imatrix(std::int64_t rlo, std::int64_t rhi, std::int64_t clo, std::int64_t chi) {
  return IMatrix::make(rlo, rhi, clo, [chi](std::int64_t) { return chi; });
}

DMatrix matrix(std::int64_t rlo, std::int64_t rhi, std::int64_t clo, std::int64_t chi) {
  return DMatrix::make(rlo, rhi, clo, [chi](std::int64_t) { return chi; });
}

IMatrix ihmatrix(std::int64_t rlo, std::int64_t rhi, CIRow rowlen) {
  // Row lengths are read from rowlen[1] onward, one per row in row order.
  return IMatrix::make(rlo, rhi, 1, [&](std::int64_t r) { return std::int64_t{rowlen[r - rlo + 1]}; });
}

IArray iarray(std::int64_t alo, std::int64_t ahi, std::int64_t blo, std::int64_t bhi,
              std::int64_t clo, std::int64_t chi) {
  return IArray(alo, ahi, blo, bhi, clo, chi);
}

}  // namespace qt
