// The permutation kernels' shared parts: the sign bits of a block of
// permutations, drawn side by side (a permutation to a vector lane), and the
// tabled sums over groups of families.
//
// S: families are taken two at a time.  A family term is d = s zpat + t
// zmat (s, t = +-1), so the 16 sign patterns of a pair give 16 sums d1 + d2,
// tabled once per pass and point group, and a permutation adds one entry
// per pair instead of two terms.
//
// Q: d^2 = zpat^2 + zmat^2 + 2 s t zpat zmat, and s t is + where the two
// flips agree.  So Q is the constant sum of zpat^2 + zmat^2 plus a signed sum
// of the cross terms e = 2 zpat zmat, whose sign pattern over four families
// is four agreement bits: 16 sums of four cross terms are tabled per group
// of four families, and a permutation adds one entry per four families.
//
// The tables add in another order, so a tabled S and Q are only known to lie
// within tes and teq of the sums the family-by-family kernels add, with Z =
// |zpat| + |zmat| (u the unit roundoff, gamma(k) = k u / (1 - k u), n the
// families):
//  - S: both are sums of the same n terms d (bit for bit the same terms), so
//    each lies within gamma(n) sum |d| <= gamma(n) sum Z of the exact sum.
//  - Q family by family: each term fl(fl(d)^2) lies within gamma(3) d^2 of
//    d^2, and their sum within gamma(n + 2) sum d^2 <= gamma(n + 2) sum Z^2
//    of the exact Q.
//  - Q tabled: the constant lies within gamma(n + 1) X of X = sum (zpat^2 +
//    zmat^2), every table entry within gamma(3) Y_r of its exact signed sum
//    of cross terms (Y_r: its four families' 2 |zpat zmat|; one rounding of
//    each product, two in the entry), and adding the R = (n + 3) / 4
//    entries and the constant adds gamma(R) of their sizes: in all within
//    gamma(n + 1 + R) X + gamma(3 + R) Y <= gamma(2n + 3) sum Z^2 of the
//    exact Q (Y = sum Y_r, X + Y = sum Z^2).
// A comparison the interval decides is the family-by-family one; where it
// does not, the kernels add that permutation's sums family by family.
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

inline constexpr int kPairGroups = 16;  // pairs whose tables are held at once (8 KiB, and 4 KiB for Q)
inline constexpr int kQuadGroups = kPairGroups / 2;  // their groups of four families
inline constexpr int kTabledFamilies = 16;  // from this many families on, the tables are the faster
// Up to this many blocks of 64 permutations share one pass over the tables:
// a table is built once per pass, and the components are read once per pass.
inline constexpr int kSpanBlocks = 4;
inline constexpr int kSpanWidth = 64 * kSpanBlocks;  // permutation columns of a pass
// Columns whose sums are added side by side, one chain of additions each: a
// block's columns are a whole number of them (the last ones unused where its
// permutations do not fill them).
inline constexpr int kLookupLanes = 8;

// Bounds from tabled to family-by-family sums, per point.
struct TableBounds {
  std::vector<double> tes, teq;
};

// The bounds of c's points; empty when some bound is not finite (the tables
// are then not used).
TableBounds table_bounds(const Components& c);

// The patterns are held as the byte offsets of their entries in the tables
// of pair_table_sums (entry k of the t-th table held: (16 t + k) * 32), so
// that a lookup is one load and one addition.
typedef std::uint16_t Pattern;

// The pattern of pair q (families 2q + 1, 2q + 2) under permutation b of a
// block (b < count), as an offset, into idx[q * kSpanWidth + column + b]:
// bit 0 / 1 of k flips the first family's paternal / maternal component,
// bits 2 / 3 the second's.  idx holds (sample + 1) / 2 rows; the other
// columns are left as they are.
void pair_patterns(const std::vector<std::uint64_t>& flip_pat, const std::vector<std::uint64_t>& flip_mat, int count,
                   int sample, int column, Pattern* idx);

// The agreement pattern of families 4r + 1 .. 4r + 4 under permutation b of
// a block (b < count), as an offset, into idx[r * kSpanWidth + column + b]:
// bit i of k is set where family 4r + i + 1's two components are flipped
// differently (its cross term enters Q negated).  idx holds (sample + 3) / 4
// rows; the other columns are left as they are.
void agreement_patterns(const std::vector<std::uint64_t>& flip_pat, const std::vector<std::uint64_t>& flip_mat,
                        int count, int sample, int column, Pattern* idx);

// Columns from .. to - 1 of every row: the first entry of the first table,
// for the lanes past a block's last permutation (their sums are not used).
inline void pad_columns(Pattern* idx, int rows, int from, int to) {
  for (int r = 0; r < rows; ++r)
    for (int s = from; s < to; ++s) idx[static_cast<std::size_t>(r) * kSpanWidth + s] = 0;
}

// Blocks counted in one pass of the tabled kernel: block k's permutations
// are the pass's columns column[k] .. column[k] + count - 1, and its counts
// go to *out[k].  Block (its count and sign words) and Counts are those of
// the kernel's caller.
template <class Block, class Counts>
struct PassSpan {
  int n = 0;
  const Block* blk[kSpanBlocks] = {};
  Counts* out[kSpanBlocks] = {};
  int column[kSpanBlocks] = {};
  int width = 0;                    // the columns in use, a multiple of kLookupLanes
  std::vector<Pattern> idx, agree;  // the pair and agreement patterns, kept from pass to pass
};

// Sets the span's columns and its patterns from its blocks' signs; the
// lanes past a block's last permutation point at the first table entry.
template <class Span>
void span_patterns(Span& sp, int sample) {
  sp.width = 0;
  for (int k = 0; k < sp.n; ++k) {
    sp.column[k] = sp.width;
    sp.width += (sp.blk[k]->count + kLookupLanes - 1) / kLookupLanes * kLookupLanes;
  }
  const int pairs = (sample + 1) / 2, fours = (sample + 3) / 4;
  sp.idx.resize(static_cast<std::size_t>(pairs) * kSpanWidth);
  sp.agree.resize(static_cast<std::size_t>(fours) * kSpanWidth);
  for (int k = 0; k < sp.n; ++k) {
    const auto& blk = *sp.blk[k];
    const int used = sp.column[k] + blk.count;
    const int padded = sp.column[k] + (blk.count + kLookupLanes - 1) / kLookupLanes * kLookupLanes;
    pair_patterns(blk.flip_pat, blk.flip_mat, blk.count, sample, sp.column[k], sp.idx.data());
    agreement_patterns(blk.flip_pat, blk.flip_mat, blk.count, sample, sp.column[k], sp.agree.data());
    pad_columns(sp.idx.data(), pairs, used, padded);
    pad_columns(sp.agree.data(), fours, used, padded);
  }
}

// The offset of entry k of table t.
inline constexpr Pattern pattern_offset(int t, int k) { return static_cast<Pattern>((16 * t + k) * 32); }

// The tabled S and Q of the NG point groups v0 .. v0 + NG - 1 for the
// permutation columns 0 .. kLookupLanes * runs - 1 of the pass, into
// accS[h][b] and accQ[h][b] (group v0 + h, lane l: point 4 (v0 + h) + l +
// 1), from the pair patterns idx and the agreement patterns agree.  Two
// groups share each pattern's load.
template <int NG>
static inline __attribute__((always_inline)) void pair_table_sums(const Components& c, const Pattern* idx,
                                                                  const Pattern* agree, int v0, int runs,
                                                                  lanes::v4d (*accS)[kSpanWidth],
                                                                  lanes::v4d (*accQ)[kSpanWidth]) {
  using namespace lanes;
  constexpr long long kSign = static_cast<long long>(0x8000000000000000ULL);
  constexpr int W = kLookupLanes, L = NG == 1 ? W : W / 2;  // L: columns a chain each, per group
  const int sample = c.sample, pairs = (sample + 1) / 2;
  v4d TS[NG][kPairGroups][16], TQ[NG][kQuadGroups][16];
  v4d X[NG] = {};  // the sums of zpat^2 + zmat^2, in family order
  for (int h = 0; h < NG; ++h)
    for (int b = 0; b < W * runs; ++b) accS[h][b] = accQ[h][b] = v4d{};
  for (int q0 = 0; q0 < pairs; q0 += kPairGroups) {
    const int qn = pairs - q0 < kPairGroups ? pairs - q0 : kPairGroups, rn = (qn + 1) / 2;
    for (int h = 0; h < NG; ++h) {
      const double* zv = c.z.data() + static_cast<std::size_t>(v0 + h) * sample * 8;
      v4i e[2 * kPairGroups];  // the cross terms' bits, for flipping signs
      for (int t = 0; t < qn; ++t) {
        v4d d[2][4];
        for (int f = 0; f < 2; ++f) {
          const int j = 2 * (q0 + t) + f;
          v4i zp{}, zm{};
          if (j < sample) {
            __builtin_memcpy(&zp, zv + j * 8, sizeof zp);
            __builtin_memcpy(&zm, zv + j * 8 + 4, sizeof zm);
          }
          for (int k = 0; k < 4; ++k)
            d[f][k] = (v4d)(zp ^ ((k & 1) ? kSign : 0)) + (v4d)(zm ^ ((k & 2) ? kSign : 0));
          const v4d p = (v4d)zp, m = (v4d)zm;
          X[h] += p * p + m * m;
          e[2 * t + f] = (v4i)(p * m * 2);
        }
        for (int k = 0; k < 16; ++k) TS[h][t][k] = d[0][k & 3] + d[1][k >> 2];
      }
      if (qn % 2 != 0) e[2 * qn] = e[2 * qn + 1] = v4i{};
      for (int r = 0; r < rn; ++r) {
        v4d a[4], b[4];  // the signed sums of the first two and the last two cross terms
        for (int k = 0; k < 4; ++k) {
          a[k] = (v4d)(e[4 * r] ^ ((k & 1) ? kSign : 0)) + (v4d)(e[4 * r + 1] ^ ((k & 2) ? kSign : 0));
          b[k] = (v4d)(e[4 * r + 2] ^ ((k & 1) ? kSign : 0)) + (v4d)(e[4 * r + 3] ^ ((k & 2) ? kSign : 0));
        }
        for (int k = 0; k < 16; ++k) TQ[h][r][k] = a[k & 3] + b[k >> 2];
      }
    }
    const int r0 = q0 / 2;
    const char* ts[NG];
    const char* tq[NG];
    for (int h = 0; h < NG; ++h) {
      ts[h] = reinterpret_cast<const char*>(&TS[h][0][0]);
      tq[h] = reinterpret_cast<const char*>(&TQ[h][0][0]);
    }
    for (int g = 0; g < W * runs; g += L) {
      v4d S[NG][L], Q[NG][L];
      for (int h = 0; h < NG; ++h)
        for (int i = 0; i < L; ++i) S[h][i] = accS[h][g + i];
      for (int t = 0; t < qn; ++t) {
        const Pattern* row = idx + static_cast<std::size_t>(q0 + t) * kSpanWidth + g;
        for (int i = 0; i < L; ++i)
          for (int h = 0; h < NG; ++h) S[h][i] += *reinterpret_cast<const v4d*>(ts[h] + row[i]);
      }
      for (int h = 0; h < NG; ++h)
        for (int i = 0; i < L; ++i) {
          accS[h][g + i] = S[h][i];
          Q[h][i] = accQ[h][g + i];
        }
      for (int r = 0; r < rn; ++r) {
        const Pattern* row = agree + static_cast<std::size_t>(r0 + r) * kSpanWidth + g;
        for (int i = 0; i < L; ++i)
          for (int h = 0; h < NG; ++h) Q[h][i] += *reinterpret_cast<const v4d*>(tq[h] + row[i]);
      }
      for (int h = 0; h < NG; ++h)
        for (int i = 0; i < L; ++i) accQ[h][g + i] = Q[h][i];
    }
  }
  for (int h = 0; h < NG; ++h)
    for (int b = 0; b < W * runs; ++b) accQ[h][b] += X[h];
}

// Groups v0 and, where there is one, v0 + 1 (the number of them returned).
static inline __attribute__((always_inline)) int group_table_sums(const Components& c, const Pattern* idx,
                                                                  const Pattern* agree, int v0, int runs,
                                                                  lanes::v4d (*accS)[kSpanWidth],
                                                                  lanes::v4d (*accQ)[kSpanWidth]) {
  if (v0 + 1 < c.groups) {
    pair_table_sums<2>(c, idx, agree, v0, runs, accS, accQ);
    return 2;
  }
  pair_table_sums<1>(c, idx, agree, v0, runs, accS, accQ);
  return 1;
}

}  // namespace qt

#pragma GCC diagnostic pop
