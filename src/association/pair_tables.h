// The permutation kernels' shared parts: the sign bits of a block of
// permutations, drawn side by side (a permutation to a vector lane), and the
// tabled sums over pairs of families.
//
// Families are taken two at a time: the 16 sign patterns of a pair give 16
// sums d1 + d2 of their family terms (and 16 sums of squares), tabled once
// per block and point group, so that a permutation adds one entry per pair
// instead of two terms.  That changes the order of the additions, so a
// tabled S and Q are only known to lie within tes and teq of the sums the
// family-by-family kernels add: both are sums of the same n terms d (the
// terms themselves are bit for bit the same), so each lies within gamma(n)
// sum |d| of the exact sum, and |d| <= Z = |zpat| + |zmat| for every sign
// pattern.  A comparison the interval decides is the family-by-family one;
// where it does not, the kernels add that permutation's sums family by
// family.
#pragma once

#include <cstdint>
#include <vector>

#include "association/components.h"
#include "association/lanes.h"
#include "association/uniform_stream.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace qt {

// Bit b of flip_pat[j] / flip_mat[j] (j = 0..sample-1) is set when
// permutation first + b (0-based, count <= 64) negates family j + 1's
// paternal / maternal component: the draws of one pass from `start`, two per
// family and permutation, families in order, paternal first; a number of 0.5
// or more negates.
void draw_sign_bits(UniformStream start, int sample, int first, int count, std::vector<std::uint64_t>& flip_pat,
                    std::vector<std::uint64_t>& flip_mat);

inline constexpr int kPairGroups = 16;  // pairs whose tables are held at once (16 KiB)
inline constexpr int kTabledFamilies = 16;  // from this many families on, the tables are the faster
// Up to this many blocks of 64 permutations share one pass over the tables:
// a table is built once per pass, and the components are read once per pass.
inline constexpr int kSpanBlocks = 4;
inline constexpr int kSpanWidth = 64 * kSpanBlocks;  // permutation columns of a pass

// Bounds from tabled to family-by-family sums, per point.
struct TableBounds {
  std::vector<double> tes, teq;
};

// The bounds of c's points; empty when some bound is not finite (the tables
// are then not used).
TableBounds table_bounds(const Components& c);

// The pattern of pair q (families 2q + 1, 2q + 2) under permutation b of a
// block (b < count) into idx[q * kSpanWidth + column + b]: bit 0 / 1 flips
// the first family's paternal / maternal component, bits 2 / 3 the
// second's.  idx holds (sample + 1) / 2 rows; the other columns are left as
// they are.
void pair_patterns(const std::vector<std::uint64_t>& flip_pat, const std::vector<std::uint64_t>& flip_mat, int count,
                   int sample, int column, unsigned char* idx);

// The tabled S and Q of point group v for the permutation columns
// 0 .. 4 * quads - 1 of the pass, into accS[b] and accQ[b] (lane l: point
// 4v + l + 1).
static inline __attribute__((always_inline)) void pair_table_sums(const Components& c,
                                                                  const unsigned char* idx, int v,
                                                                  int quads, lanes::v4d* accS, lanes::v4d* accQ) {
  using namespace lanes;
  constexpr long long kSign = static_cast<long long>(0x8000000000000000ULL);
  const int sample = c.sample, pairs = (sample + 1) / 2;
  const double* zv = c.z.data() + static_cast<std::size_t>(v) * sample * 8;
  v4d TS[kPairGroups][16], TQ[kPairGroups][16];
  for (int b = 0; b < 4 * quads; ++b) accS[b] = accQ[b] = v4d{};
  for (int q0 = 0; q0 < pairs; q0 += kPairGroups) {
    const int qn = pairs - q0 < kPairGroups ? pairs - q0 : kPairGroups;
    for (int t = 0; t < qn; ++t) {
      v4d d[2][4], dd[2][4];
      for (int h = 0; h < 2; ++h) {
        const int j = 2 * (q0 + t) + h;
        v4i zp{}, zm{};
        if (j < sample) {
          __builtin_memcpy(&zp, zv + j * 8, sizeof zp);
          __builtin_memcpy(&zm, zv + j * 8 + 4, sizeof zm);
        }
        for (int k = 0; k < 4; ++k) {
          d[h][k] = (v4d)(zp ^ ((k & 1) ? kSign : 0)) + (v4d)(zm ^ ((k & 2) ? kSign : 0));
          dd[h][k] = d[h][k] * d[h][k];
        }
      }
      for (int k = 0; k < 16; ++k) {
        TS[t][k] = d[0][k & 3] + d[1][k >> 2];
        TQ[t][k] = dd[0][k & 3] + dd[1][k >> 2];
      }
    }
    for (int g = 0; g < quads; ++g) {
      v4d S[4], Q[4];
      for (int i = 0; i < 4; ++i) {
        S[i] = accS[4 * g + i];
        Q[i] = accQ[4 * g + i];
      }
      for (int t = 0; t < qn; ++t) {
        const unsigned char* row = idx + static_cast<std::size_t>(q0 + t) * kSpanWidth + 4 * g;
        for (int i = 0; i < 4; ++i) {
          S[i] += TS[t][row[i]];
          Q[i] += TQ[t][row[i]];
        }
      }
      for (int i = 0; i < 4; ++i) {
        accS[4 * g + i] = S[i];
        accQ[4 * g + i] = Q[i];
      }
    }
  }
}

}  // namespace qt

#pragma GCC diagnostic pop
