// Doubles or 64-bit integers side by side: the vector lanes of the sharing
// and permutation kernels.  v4d/v4i hold four; d8/m8 hold eight as two
// halves, so that every operation maps onto whole 256-bit registers where
// AVX2 is on (and onto 128-bit ones elsewhere).  Tables hold plain doubles
// and integers; lanes are loaded and stored with memcpy, which needs no
// alignment.  Comparisons give all-ones or all-zero lanes (masks).
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
// The helpers are always inlined, so the lanes never cross a call.
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace qt::lanes {

typedef double v4d __attribute__((vector_size(32)));
typedef long long v4i __attribute__((vector_size(32)));
typedef int v4s __attribute__((vector_size(16)));
typedef int v8s __attribute__((vector_size(32)));

#define QT_LANES_INLINE static inline __attribute__((always_inline))

QT_LANES_INLINE v4d load4(const double* p) {
  v4d v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
QT_LANES_INLINE void store4(double* p, v4d v) { __builtin_memcpy(p, &v, sizeof v); }
// a with its sign bit flipped where s holds the sign bit.
QT_LANES_INLINE v4d flip(v4d a, long long s) { return (v4d)((v4i)a ^ s); }

struct d8 {
  v4d lo, hi;
};
struct m8 {
  v4i lo, hi;
};

QT_LANES_INLINE d8 splat8(double x) { return {v4d{} + x, v4d{} + x}; }
QT_LANES_INLINE m8 splat8(long long x) { return {v4i{} + x, v4i{} + x}; }
QT_LANES_INLINE d8 load8(const double* p) { return {load4(p), load4(p + 4)}; }
QT_LANES_INLINE m8 load8(const long long* p) {
  v4i lo, hi;
  __builtin_memcpy(&lo, p, sizeof lo);
  __builtin_memcpy(&hi, p + 4, sizeof hi);
  return {lo, hi};
}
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
QT_LANES_INLINE v8s select(v8s m, v8s a, v8s b) { return (a & m) | (b & ~m); }
QT_LANES_INLINE d8 operator+(d8 a, d8 b) { return {a.lo + b.lo, a.hi + b.hi}; }
QT_LANES_INLINE d8 operator-(d8 a, d8 b) { return {a.lo - b.lo, a.hi - b.hi}; }
// Lanes equal to x.
QT_LANES_INLINE m8 equal(m8 a, long long x) { return {a.lo == x, a.hi == x}; }
// m ? a : b, lane by lane.
QT_LANES_INLINE v4d select(v4i m, v4d a, v4d b) { return (v4d)(((v4i)a & m) | ((v4i)b & ~m)); }
QT_LANES_INLINE v4i select(v4i m, v4i a, v4i b) { return (a & m) | (b & ~m); }
QT_LANES_INLINE d8 select(m8 m, d8 a, d8 b) { return {select(m.lo, a.lo, b.lo), select(m.hi, a.hi, b.hi)}; }
QT_LANES_INLINE m8 select(m8 m, m8 a, m8 b) { return {select(m.lo, a.lo, b.lo), select(m.hi, a.hi, b.hi)}; }
// m ? a : +0, lane by lane.
QT_LANES_INLINE d8 keep(m8 m, d8 a) { return {(v4d)((v4i)a.lo & m.lo), (v4d)((v4i)a.hi & m.hi)}; }

}  // namespace qt::lanes
