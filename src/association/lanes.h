// Four doubles, or four 64-bit integers, side by side: the vector lanes of
// the sharing and permutation kernels.  Tables hold plain doubles and
// integers; lanes are loaded and stored with memcpy, which needs no
// alignment (the lane types are 32-byte aligned only where AVX is on).
// Comparisons give all-ones or all-zero lanes.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
// The helpers are always inlined, so the lanes never cross a call.
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace qt::lanes {

typedef double v4d __attribute__((vector_size(32)));
typedef long long v4i __attribute__((vector_size(32)));

#define QT_LANES_INLINE static inline __attribute__((always_inline))

QT_LANES_INLINE v4d load(const double* p) {
  v4d v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
QT_LANES_INLINE v4i load(const long long* p) {
  v4i v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
QT_LANES_INLINE void store(double* p, v4d v) { __builtin_memcpy(p, &v, sizeof v); }
QT_LANES_INLINE void store(long long* p, v4i v) { __builtin_memcpy(p, &v, sizeof v); }
QT_LANES_INLINE v4d splat(double x) { return v4d{x, x, x, x}; }
QT_LANES_INLINE v4i splat(long long x) { return v4i{x, x, x, x}; }
// m ? a : b, lane by lane.
QT_LANES_INLINE v4d select(v4i m, v4d a, v4d b) { return (v4d)(((v4i)a & m) | ((v4i)b & ~m)); }
QT_LANES_INLINE v4i select(v4i m, v4i a, v4i b) { return (a & m) | (b & ~m); }
// m ? a : +0, lane by lane.
QT_LANES_INLINE v4d keep(v4i m, v4d a) { return (v4d)((v4i)a & m); }
// a with its sign bit flipped where s holds the sign bit.
QT_LANES_INLINE v4d flip(v4d a, long long s) { return (v4d)((v4i)a ^ s); }

}  // namespace qt::lanes
