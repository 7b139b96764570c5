// Doubles or 64-bit integers side by side: the vector lanes of the sharing
// and permutation kernels.  v4d/v4i hold four; d8/m8 hold eight as two
// halves, so that every operation maps onto whole 256-bit registers where
// AVX2 is on (and onto 128-bit ones elsewhere).  Tables hold plain doubles
// and integers; lanes are loaded and stored with memcpy, which needs no
// alignment.  Comparisons give all-ones or all-zero lanes (masks).
#pragma once

// The helpers are always inlined, so the lanes never cross a call and the
// ABI note GCC gives for vector arguments and results without AVX does not
// apply to them; it is silenced for these definitions only.  The kernels
// themselves (AVX2 and default clones) only pass the d8 and m8 pairs, which
// go by memory.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace qt::lanes {

typedef double v4d __attribute__((vector_size(32)));
typedef long long v4i __attribute__((vector_size(32)));
typedef int v4s __attribute__((vector_size(16)));
typedef int v8s __attribute__((vector_size(32)));
typedef unsigned short v8u __attribute__((vector_size(16)));

#define QT_LANES_INLINE static inline __attribute__((always_inline))

// A kernel is built twice, for AVX2 and for any x86-64, and the loader picks
// the one the processor runs; both do the same IEEE operations in the same
// order.  Sanitizer builds keep only the portable one, so that the tests run
// it too.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QT_LANES_SANITIZED 1
#endif
#endif
#if defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__) && !defined(QT_LANES_SANITIZED)
#define QT_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define QT_KERNEL
#endif

QT_LANES_INLINE v4d load4(const double* p) {
  v4d v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
QT_LANES_INLINE void store4(double* p, v4d v) { __builtin_memcpy(p, &v, sizeof v); }

struct d8 {
  v4d lo, hi;
};
struct m8 {
  v4i lo, hi;
};

QT_LANES_INLINE d8 splat8(double x) { return {v4d{} + x, v4d{} + x}; }
QT_LANES_INLINE d8 load8(const double* p) { return {load4(p), load4(p + 4)}; }
QT_LANES_INLINE void store8(double* p, d8 v) {
  store4(p, v.lo);
  store4(p + 4, v.hi);
}
QT_LANES_INLINE v8s load8(const int* p) {
  v8s v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
QT_LANES_INLINE void store8(int* p, v8s v) { __builtin_memcpy(p, &v, sizeof v); }
// The eight 32-bit lanes, each in 0..65535, as 16-bit integers.
QT_LANES_INLINE void store8(unsigned short* p, v8s v) {
  const v8u u = __builtin_convertvector(v, v8u);
  __builtin_memcpy(p, &u, sizeof u);
}
QT_LANES_INLINE v8s select(v8s m, v8s a, v8s b) { return m ? a : b; }
QT_LANES_INLINE d8 operator+(d8 a, d8 b) { return {a.lo + b.lo, a.hi + b.hi}; }
QT_LANES_INLINE d8 operator-(d8 a, d8 b) { return {a.lo - b.lo, a.hi - b.hi}; }
// 32-bit lane masks widened to 64-bit ones.
QT_LANES_INLINE m8 widen(v8s m) {
  const v4s lo = {m[0], m[1], m[2], m[3]}, hi = {m[4], m[5], m[6], m[7]};
  return {__builtin_convertvector(lo, v4i), __builtin_convertvector(hi, v4i)};
}
// m ? a : b, lane by lane (a blend where AVX is on).
QT_LANES_INLINE v4d select(v4i m, v4d a, v4d b) { return m ? a : b; }
QT_LANES_INLINE v4i select(v4i m, v4i a, v4i b) { return m ? a : b; }
QT_LANES_INLINE d8 select(m8 m, d8 a, d8 b) { return {select(m.lo, a.lo, b.lo), select(m.hi, a.hi, b.hi)}; }
QT_LANES_INLINE m8 select(m8 m, m8 a, m8 b) { return {select(m.lo, a.lo, b.lo), select(m.hi, a.hi, b.hi)}; }
// m ? a : +0, lane by lane.
QT_LANES_INLINE d8 keep(m8 m, d8 a) { return {(v4d)((v4i)a.lo & m.lo), (v4d)((v4i)a.hi & m.hi)}; }

}  // namespace qt::lanes

#pragma GCC diagnostic pop
