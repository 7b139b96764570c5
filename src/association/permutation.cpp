// Permutations run in blocks, in parallel.  Each block draws its own part
// of the fixed uniform stream, from the states jumped ahead to its first draw,
// so the signs are those of one pass in order; a block keeps them as bits,
// one word per family and parent.  Every (point, permutation) statistic is
// still a sum over families in order, four points side by side in vector
// lanes.  Only whole counts leave a block (a larger statistic, a tie), and
// integer counts add up the same in any order; they are exact in a double,
// so (greater + ties / 2) / n is the plain running sum of 1s and halves
// divided by n, the permutations done.  The sequential stop is decided on
// each permutation's largest statistic, in permutation order.
#include "association/permutation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "association/core_points.h"
#include "association/lanes.h"
#include "association/pair_tables.h"
#include "association/sequential_stop.h"
#include "association/uniform_stream.h"
#include "association/statistic.h"
#include "support/progress.h"
#include "support/threads.h"

namespace qt {

namespace {

using namespace lanes;

constexpr long long kSignBit = static_cast<long long>(0x8000000000000000ULL);
constexpr int kLanes = 4;            // permutations side by side in vector lanes
constexpr int kMaxBlock = 64;        // permutations in one bit word
constexpr int kBlocksPerThread = 4;  // blocks each thread should get, where permutations allow

// kFlip[nibble][i]: the sign bit when bit i of the nibble is set.
struct FlipTable {
  long long m[16][4];
  constexpr FlipTable() : m() {
    for (int n = 0; n < 16; ++n)
      for (int i = 0; i < 4; ++i) m[n][i] = (n >> i & 1) ? kSignBit : 0;
  }
};
constexpr FlipTable kFlip;

struct Counts {
  std::vector<std::int64_t> greater, ties;  // per point
  std::int64_t overall_greater = 0, overall_ties = 0;
  // With bounds: the points and permutations whose comparisons they left open.
  std::vector<unsigned char> unsure;
  std::vector<int> unsure_perms;
  explicit Counts(int npoint) : greater(npoint, 0), ties(npoint, 0), unsure(npoint, 0) {}
  void add(const Counts& o) {
    for (std::size_t p = 0; p < greater.size(); ++p) {
      greater[p] += o.greater[p];
      ties[p] += o.ties[p];
      unsure[p] |= o.unsure[p];
    }
    overall_greater += o.overall_greater;
    overall_ties += o.overall_ties;
    unsure_perms.insert(unsure_perms.end(), o.unsure_perms.begin(), o.unsure_perms.end());
  }
};

// Permutations first .. first + count - 1 (0-based, count <= 64): bit b of
// flip_pat[j] / flip_mat[j] is set when permutation first + b negates family
// j's paternal / maternal component.
struct Block {
  int first = 0, count = 0;
  std::vector<std::uint64_t> flip_pat, flip_mat;
};

void draw_signs(Block& blk, UniformStream start, int sample) {
  draw_sign_bits(start, sample, blk.first, blk.count, blk.flip_pat, blk.flip_mat);
}

// What is compared: the statistics themselves, or their sizes (two-sided;
// `stat` and `maxstat` then hold the observed sizes, and `bounds` the
// intervals of the sizes).
struct Observed {
  const std::vector<double>& stat;
  double maxstat;
  bool two_sided;
  const StatBounds* bounds = nullptr;
  const TableBounds* tables = nullptr;  // the tabled kernel's bounds, when it runs
};

// Adds the block's per-point counts to out and leaves in maxperm[b] the
// largest permuted statistic (or size) of permutation first + b.  With
// bounds, a statistic at an approximate point is an interval, and so is the
// largest one, [maxperm[b], maxhi[b]].
template <bool TwoSided>
QT_LANES_INLINE void block_counts(const Components& c, const Block& blk, const std::vector<double>& stat,
                                  const StatBounds* bounds, Counts& out, double* maxperm, double* maxhi) {
  const int sample = c.sample, npoint = c.npoint;
  for (int b = 0; b < blk.count; ++b) maxperm[b] = maxhi[b] = kBelowEveryStatistic;
  const double n = sample;
  for (int v = 0; v < c.groups; ++v) {
    const double* zv = c.z.data() + static_cast<std::size_t>(v) * sample * 8;
    for (int g = 0; 4 * g < blk.count; ++g) {
      v4d S[4] = {}, Q[4] = {};
      for (int j = 0; j < sample; ++j) {
        v4i zp, zm;  // the components' bits, for flipping signs
        __builtin_memcpy(&zp, zv + j * 8, sizeof zp);
        __builtin_memcpy(&zm, zv + j * 8 + 4, sizeof zm);
        const long long* fp = kFlip.m[(blk.flip_pat[j] >> (4 * g)) & 15];
        const long long* fm = kFlip.m[(blk.flip_mat[j] >> (4 * g)) & 15];
        for (int i = 0; i < 4; ++i) {
          const v4d d = (v4d)(zp ^ fp[i]) + (v4d)(zm ^ fm[i]);
          S[i] += d;
          Q[i] += d * d;
        }
      }
      for (int i = 0; i < 4 && 4 * g + i < blk.count; ++i) {
        const int b = 4 * g + i;
        for (int l = 0; l < 4 && 4 * v + l < npoint; ++l) {
          double ps = statistic(S[i][l], Q[i][l], n);
          if constexpr (TwoSided) ps = std::fabs(ps);
          const int p = 4 * v + l;
          if (bounds != nullptr && bounds->approx[p]) {
            double lo, hi;
            stat_interval(S[i][l], Q[i][l], bounds->es[p], bounds->eq[p], n, lo, hi);
            if constexpr (TwoSided) size_interval(lo, hi);
            tally(order(lo, hi, bounds->lo[p], bounds->hi[p]), out.greater[p], out.ties[p], out.unsure[p]);
            if (lo > maxperm[b]) maxperm[b] = lo;
            if (hi > maxhi[b]) maxhi[b] = hi;
            continue;
          }
          if (ps > stat[p])
            ++out.greater[p];
          else if (ps == stat[p])
            ++out.ties[p];
          if (ps > maxperm[b]) maxperm[b] = ps;
          if (ps > maxhi[b]) maxhi[b] = ps;
        }
      }
    }
  }
}

// The four points' S and Q of permutation first + b, added family by family
// exactly as block_counts adds them.
QT_LANES_INLINE void stepwise_sums(const Components& c, const Block& blk, int v, int b, v4d& S, v4d& Q) {
  const double* zv = c.z.data() + static_cast<std::size_t>(v) * c.sample * 8;
  S = v4d{};
  Q = v4d{};
  for (int j = 0; j < c.sample; ++j) {
    v4i zp, zm;
    __builtin_memcpy(&zp, zv + j * 8, sizeof zp);
    __builtin_memcpy(&zm, zv + j * 8 + 4, sizeof zm);
    const long long fp = (blk.flip_pat[j] >> b & 1) ? kSignBit : 0;
    const long long fm = (blk.flip_mat[j] >> b & 1) ? kSignBit : 0;
    const v4d d = (v4d)(zp ^ fp) + (v4d)(zm ^ fm);
    S += d;
    Q += d * d;
  }
}

// Blocks counted in one pass of the tabled kernel (association/pair_tables.h).
using Span = PassSpan<Block, Counts>;

// The tabled kernel (association/pair_tables.h): a comparison the tables'
// interval leaves open is made on the permutation's sums added family by
// family, as above.  maxperm[k][b] and maxhi[k][b] are block k's.
template <bool TwoSided>
QT_LANES_INLINE void tabled_counts(const Components& c, const Span& sp, const std::vector<double>& stat,
                                   const StatBounds* bounds, const TableBounds& tb, double (*maxperm)[kMaxBlock],
                                   double (*maxhi)[kMaxBlock]) {
  const int npoint = c.npoint;
  for (int k = 0; k < sp.n; ++k)
    for (int b = 0; b < sp.blk[k]->count; ++b) maxperm[k][b] = maxhi[k][b] = kBelowEveryStatistic;
  const double n = c.sample;
  v4d accS[2][kSpanWidth], accQ[2][kSpanWidth];
  for (int v0 = 0; v0 < c.groups; v0 += 2) {
    const int ng = group_table_sums(c, sp.idx.data(), sp.agree.data(), v0, sp.width / kLookupLanes, accS, accQ);
    for (int v = v0; v < v0 + ng; ++v) {
      for (int k = 0; k < sp.n; ++k) {
        const Block& blk = *sp.blk[k];
        Counts& out = *sp.out[k];
        for (int b = 0; b < blk.count; ++b) {
          const int col = sp.column[k] + b;
          bool stepwise = false;  // the family-by-family sums of (v, b), once computed
          v4d sS{}, sQ{};
          for (int l = 0; l < 4 && 4 * v + l < npoint; ++l) {
            const int p = 4 * v + l;
            const bool approx = bounds != nullptr && bounds->approx[p];
            const double olo = approx ? bounds->lo[p] : stat[p], ohi = approx ? bounds->hi[p] : stat[p];
            const double es = approx ? (bounds->es[p] + tb.tes[p]) * (1 + 0x1p-50) : tb.tes[p];
            const double eq = approx ? (bounds->eq[p] + tb.teq[p]) * (1 + 0x1p-50) : tb.teq[p];
            double lo, hi;
            stat_interval(accS[v - v0][col][l], accQ[v - v0][col][l], es, eq, n, lo, hi);
            if constexpr (TwoSided) size_interval(lo, hi);
            Order o = order(lo, hi, olo, ohi);
            if (o == Order::unsure) {
              if (!stepwise) {
                stepwise_sums(c, blk, v, b, sS, sQ);
                stepwise = true;
              }
              if (approx) {
                stat_interval(sS[l], sQ[l], bounds->es[p], bounds->eq[p], n, lo, hi);
                if constexpr (TwoSided) size_interval(lo, hi);
              } else {
                lo = hi = statistic(sS[l], sQ[l], n);
                if constexpr (TwoSided) lo = hi = std::fabs(lo);
              }
              o = order(lo, hi, olo, ohi);
            }
            tally(o, out.greater[p], out.ties[p], out.unsure[p]);
            if (lo > maxperm[k][b]) maxperm[k][b] = lo;
            if (hi > maxhi[k][b]) maxhi[k][b] = hi;
          }
        }
      }
    }
  }
}

// The kernels are built per processor (QT_KERNEL), which takes plain
// functions only: one per side.
QT_KERNEL void run_block_one_sided(const Components& c, const Block& blk, const std::vector<double>& stat,
                                   const StatBounds* bounds, Counts& out, double* maxperm, double* maxhi) {
  block_counts<false>(c, blk, stat, bounds, out, maxperm, maxhi);
}

QT_KERNEL void run_block_two_sided(const Components& c, const Block& blk, const std::vector<double>& stat,
                                   const StatBounds* bounds, Counts& out, double* maxperm, double* maxhi) {
  block_counts<true>(c, blk, stat, bounds, out, maxperm, maxhi);
}

QT_KERNEL void run_tabled_one_sided(const Components& c, const Span& sp, const std::vector<double>& stat,
                                    const StatBounds* bounds, const TableBounds& tb, double (*maxperm)[kMaxBlock],
                                    double (*maxhi)[kMaxBlock]) {
  tabled_counts<false>(c, sp, stat, bounds, tb, maxperm, maxhi);
}

QT_KERNEL void run_tabled_two_sided(const Components& c, const Span& sp, const std::vector<double>& stat,
                                    const StatBounds* bounds, const TableBounds& tb, double (*maxperm)[kMaxBlock],
                                    double (*maxhi)[kMaxBlock]) {
  tabled_counts<true>(c, sp, stat, bounds, tb, maxperm, maxhi);
}

// The largest statistic of permutation first + b (an interval at the
// approximate points), from the family-by-family sums.
void stepwise_maximum(const Components& c, const Block& blk, int b, const Observed& obs, double& lo_max,
                      double& hi_max) {
  lo_max = hi_max = kBelowEveryStatistic;
  const double n = c.sample;
  for (int v = 0; v < c.groups; ++v) {
    v4d S, Q;
    stepwise_sums(c, blk, v, b, S, Q);
    for (int l = 0; l < 4 && 4 * v + l < c.npoint; ++l) {
      const int p = 4 * v + l;
      double lo, hi;
      if (obs.bounds != nullptr && obs.bounds->approx[p]) {
        stat_interval(S[l], Q[l], obs.bounds->es[p], obs.bounds->eq[p], n, lo, hi);
        if (obs.two_sided) size_interval(lo, hi);
      } else {
        lo = hi = statistic(S[l], Q[l], n);
        if (obs.two_sided) lo = hi = std::fabs(lo);
      }
      if (lo > lo_max) lo_max = lo;
      if (hi > hi_max) hi_max = hi;
    }
  }
}

// The overall comparison of permutation first + b of the block, whose
// largest statistic lies in [maxperm, maxhi]; tally = 2, 1 or 0 as it is
// above, equal to or below the observed largest, -1 when the bounds leave
// that open.
void overall_tally(const Components& c, const Block& blk, int b, const Observed& obs, bool tabled, double maxperm,
                   double maxhi, Counts& out, signed char& tally) {
  const double olo = obs.bounds == nullptr ? obs.maxstat : obs.bounds->maxlo;
  const double ohi = obs.bounds == nullptr ? obs.maxstat : obs.bounds->maxhi;
  Order o = order(maxperm, maxhi, olo, ohi);
  if (o == Order::unsure && tabled) {
    // The tables' intervals leave it open: as the family-by-family sums
    // place it.
    stepwise_maximum(c, blk, b, obs, maxperm, maxhi);
    o = order(maxperm, maxhi, olo, ohi);
  }
  tally = o == Order::above ? 2 : o == Order::tie ? 1 : o == Order::below ? 0 : -1;
  if (tally == 2)
    ++out.overall_greater;
  else if (tally == 1)
    ++out.overall_ties;
  else if (tally < 0)
    out.unsure_perms.push_back(blk.first + b);
}

// The counts of the span's blocks, the overall ones included, into *out[k]
// and tally[k][b] (as overall_tally).
void count_span(const Components& c, Span& sp, const Observed& obs, signed char* const* tally) {
  double maxperm[kSpanBlocks][kMaxBlock], maxhi[kSpanBlocks][kMaxBlock];
  const bool tabled = obs.tables != nullptr;
  if (tabled) {
    span_patterns(sp, c.sample);
    (obs.two_sided ? run_tabled_two_sided : run_tabled_one_sided)(c, sp, obs.stat, obs.bounds, *obs.tables, maxperm,
                                                                  maxhi);
  } else {
    for (int k = 0; k < sp.n; ++k)
      (obs.two_sided ? run_block_two_sided : run_block_one_sided)(c, *sp.blk[k], obs.stat, obs.bounds, *sp.out[k],
                                                                  maxperm[k], maxhi[k]);
  }
  for (int k = 0; k < sp.n; ++k)
    for (int b = 0; b < sp.blk[k]->count; ++b)
      overall_tally(c, *sp.blk[k], b, obs, tabled, maxperm[k][b], maxhi[k][b], *sp.out[k], tally[k][b]);
}


// Permutations per block out of `count`: a whole number of lane groups, up to
// one bit word, fewer when that leaves fewer than kBlocksPerThread blocks per
// thread.  The results do not depend on it.
int block_size(int count) {
  const int even = count / (kBlocksPerThread * kLanes * max_threads()) * kLanes;
  return std::clamp(even, kLanes, kMaxBlock);
}

// All permu permutations, in spans of blocks; each thread adds up the
// blocks it ran.
Counts run_all(const Components& c, const Observed& obs, UniformStream start, int permu) {
  const int npoint = c.npoint;
  const int size = block_size(permu);
  const int nblock = permu > 0 ? blocks_of(permu, size) : 0;
  // Spans of several blocks only where each thread still gets 16 spans or
  // more (a run on one thread, or many permutations), so that the last
  // spans leave no thread idle for long.
  const int per_span = span_blocks(nblock, 4 * kBlocksPerThread);
  const int nspan = blocks_of(nblock, per_span);
  Counts total(npoint);
  Progress progress("permutations", permu);
  std::atomic<int> done{0};
#pragma omp parallel
  {
    Counts mine(npoint);
    Block blk[kSpanBlocks];
    Span sp;
    signed char tally[kSpanBlocks][kMaxBlock];
    signed char* tallies[kSpanBlocks];
    for (int k = 0; k < kSpanBlocks; ++k) {
      sp.blk[k] = &blk[k];
      sp.out[k] = &mine;
      tallies[k] = tally[k];
    }
#pragma omp for schedule(dynamic, 1)
    for (int s = 0; s < nspan; ++s) {
      int count = 0;
      sp.n = std::min(per_span, nblock - s * per_span);
      for (int k = 0; k < sp.n; ++k) {
        blk[k].first = (s * per_span + k) * size;
        blk[k].count = std::min(size, permu - blk[k].first);
        draw_signs(blk[k], start, c.sample);
        count += blk[k].count;
      }
      count_span(c, sp, obs, tallies);
      const int d = done += count;
      if (is_first_thread()) progress.update(d);  // the line is drawn by one thread only
    }
#pragma omp critical
    total.add(mine);
  }
  return total;
}

// One block counted on its own (a span of one) into out and tally.
void count_block(const Components& c, const Block& blk, const Observed& obs, Counts& out, signed char* tally) {
  Span sp;
  sp.n = 1;
  sp.blk[0] = &blk;
  sp.out[0] = &out;
  count_span(c, sp, obs, &tally);
}

// The sequential stop (association/sequential_stop.h).
Counts run_until(const Components& c, const Observed& obs, UniformStream start, int permu, int adaptive,
                 int& done) {
  return sequential_stop<Block, Counts, Span>(
      c.npoint, permu, adaptive, done, block_size, [&](Block& blk) { draw_signs(blk, start, c.sample); },
      [&](Span& sp, signed char* const* tallies) { count_span(c, sp, obs, tallies); },
      [&](const Block& blk, Counts& out, signed char* tally) { count_block(c, blk, obs, out, tally); });
}

PermutationOutcome run_test(const Components& c, const Observed& given, int adaptive, int permu, UniformStream& random,
                            DRow pvalue, Undecided* undecided = nullptr) {
  const int npoint = c.npoint;
  Observed obs = given;
  TableBounds tables;
  if (c.sample >= kTabledFamilies && permu > 0) {
    tables = table_bounds(c);
    if (!tables.tes.empty()) obs.tables = &tables;
  }
  const UniformStream start = random;
  PermutationOutcome out;
  Counts total =
      adaptive > 0 ? run_until(c, obs, start, permu, adaptive, out.done) : run_all(c, obs, start, permu);
  if (adaptive <= 0) out.done = permu;
  random = skip_uniforms(start, 2LL * c.sample * std::max(out.done, 0));
  const int n = out.done;
  for (int p = 1; p <= npoint; ++p)
    pvalue[p] = (static_cast<double>(total.greater[p - 1]) + 0.5 * static_cast<double>(total.ties[p - 1])) / n;
  out.overall = (static_cast<double>(total.overall_greater) + 0.5 * static_cast<double>(total.overall_ties)) / n;
  if (undecided != nullptr) {
    *undecided = Undecided{};
    for (int p = 1; p <= npoint; ++p)
      if (total.unsure[p - 1]) undecided->points.push_back(p);
    undecided->permutations = total.unsure_perms;
    std::sort(undecided->permutations.begin(), undecided->permutations.end());
  }
  return out;
}

}  // namespace

namespace {

// The test over the core points alone (options.core_first..core_last): the
// flank points get NaN p-values, and undecided points are named as points
// of c.
PermutationOutcome core_test(const Components& c, const std::vector<double>& stat, const PermutationOptions& options,
                             UniformStream& random, DRow pvalue, const StatBounds* bounds, Undecided* undecided) {
  const int first = options.core_first, last = options.core_last, k = last - first + 1;
  PermutationOptions core = options;
  core.core_first = core.core_last = 0;
  const Components part = point_range(c, first, last);
  const std::vector<double> part_stat = point_range(stat, first, last);
  DVector part_p = dvector(1, k);
  PermutationOutcome out;
  if (bounds == nullptr) {
    out = permutation_test(part, part_stat, core, random, part_p);
  } else {
    out = permutation_test(part, part_stat, core, random, part_p, point_range(*bounds, first, last), *undecided);
    for (int& p : undecided->points) p += first - 1;
  }
  for (int p = 1; p <= c.npoint; ++p) pvalue[p] = p >= first && p <= last ? part_p[p - first + 1] : std::nan("");
  return out;
}

}  // namespace

PermutationOutcome permutation_test(const Components& c, const std::vector<double>& stat,
                                    const PermutationOptions& options, UniformStream& random, DRow pvalue) {
  if (tests_part(options, c.npoint)) return core_test(c, stat, options, random, pvalue, nullptr, nullptr);
  std::vector<double> size = stat;
  if (options.two_sided)
    for (double& s : size) s = std::fabs(s);
  double maxstat = kBelowEveryStatistic;
  for (double s : size)
    if (s > maxstat) maxstat = s;
  return run_test(c, Observed{size, maxstat, options.two_sided}, options.adaptive, options.permu, random, pvalue);
}

PermutationOutcome permutation_test(const Components& c, const std::vector<double>& stat,
                                    const PermutationOptions& options, UniformStream& random, DRow pvalue,
                                    const StatBounds& bounds, Undecided& undecided) {
  if (tests_part(options, c.npoint)) return core_test(c, stat, options, random, pvalue, &bounds, &undecided);
  std::vector<double> size = stat;
  StatBounds sized = bounds;
  if (options.two_sided) {
    for (double& s : size) s = std::fabs(s);
    sized.maxlo = sized.maxhi = kBelowEveryStatistic;
    for (std::size_t p = 0; p < size.size(); ++p) {
      size_interval(sized.lo[p], sized.hi[p]);
      if (sized.lo[p] > sized.maxlo) sized.maxlo = sized.lo[p];
      if (sized.hi[p] > sized.maxhi) sized.maxhi = sized.hi[p];
    }
  }
  double maxstat = kBelowEveryStatistic;
  for (double s : size)
    if (s > maxstat) maxstat = s;
  return run_test(c, Observed{size, maxstat, options.two_sided, &sized}, options.adaptive, options.permu, random,
                  pvalue, &undecided);
}

double permutation_pvalues(const Components& c, const std::vector<double>& stat, double maxstat, int permu,
                           UniformStream& random, DRow pvalue) {
  return run_test(c, Observed{stat, maxstat, false}, 0, permu, random, pvalue).overall;
}

namespace {

// A block's draws run in 64 lanes, one permutation each: lane b steps through
// permutation first + b's 2 * sample draws, so that draw i of every
// permutation of the block comes out of one step, as one word of sign bits
// (bit b: permutation first + b), the word of family i / 2 + 1's paternal
// (i even) or maternal component.  Each generator's state is its
// predecessor's times the multiplier, so lane b starts from the block's first
// states times the multiplier's (2 * sample * b)-th power.
//
// The states are held in floats, exactly (below 2^15).  A step s' = a s mod m
// forms a s, below 2^23 and exact, and floor(a s / m) as the truncation of
// fl(s fl(a / m)): that is within (a s / m) 2^-23 < 172 * 2^-23 < 2.1e-5 of
// a s / m, which lies at least 1 / m > 3.2e-5 from every integer (a is prime
// to m and 0 < s < m, so m does not divide a s): the truncation is the floor.  Its
// product with m, and a s less that product, are exact again.
//
// The sign.  next_uniform's real is fl(x / m1 + y / m2 + z / m3) less its
// whole part, and a draw negates when that is at least 1/2.  The exact sum is
// N / M with M = m1 m2 m3 and N = x m2 m3 + y m1 m3 + z m1 m2, below 3M (the
// products fit 32 bits, N 64).  It is never a multiple of 1/2: 2N = kM would
// make 2 x m2 m3 a multiple of m1, which is prime to 2 m2 m3 and does not
// divide 0 < x < m1.  So it lies at least 1 / (2M) > 2^-46 from every
// multiple of 1/2, while the three rounded divisions and two rounded additions
// stay within 2^-50 of it: the rounded real has the exact sum's whole part,
// and its fraction is at least 1/2 exactly when N mod M is at least (M + 1) / 2
// (M is odd), that is when the whole part of G = 2N / M is odd.  The lanes
// form G in floats, g = x fl(2/m1) + y fl(2/m2) + z fl(2/m3), within 15 * 2^-24
// < 2^-20 of G (each product within 3 * 2^-24, the two sums rounded within
// 2^-23 and 2^-22): where g lies at least 2^-18 from every integer, its whole
// part is G's.  The draws go in runs of kRun; a run with a draw nearer than
// that (about one run in 500) is decided again on N, in integers.
typedef float v8f __attribute__((vector_size(32)));
typedef unsigned v8w __attribute__((vector_size(32)));

constexpr int kHalf = kMaxBlock / 2;  // lanes stepped together: 4 vectors of 8
constexpr int kRun = 8;
constexpr unsigned kM1 = 30269, kM2 = 30309, kM3 = 30323;
constexpr float kEdge = 0x1p-18f;

QT_LANES_INLINE v8f load8f(const float* p) {
  v8f v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

// s' = a s mod m, lane by lane (ratio: fl(a / m)).
QT_LANES_INLINE v8f step(v8f s, float a, float m, float ratio) {
  const v8f q = __builtin_convertvector(__builtin_convertvector(s * ratio, v8s), v8f);
  return s * a - q * m;
}

// Whether the draw whose states are x, y, z negates, decided on N.
inline bool negates(unsigned x, unsigned y, unsigned z) {
  constexpr long long m2m3 = 1LL * kM2 * kM3, m1m3 = 1LL * kM1 * kM3, m1m2 = 1LL * kM1 * kM2;
  constexpr long long M = kM1 * m2m3, half = (M + 1) / 2;
  const long long N = x * m2m3 + y * m1m3 + z * m1m2;
  const long long r = N - (N >= M ? M : 0) - (N >= 2 * M ? M : 0);
  return r >= half;
}

// The bits of permutations 32h .. 32h + 31 at draw `draw` (from 0), decided
// on N from the states before the first draw, states[g][b] for permutation b.
// Kept out of the lanes' loop, which then holds its states in registers only.
__attribute__((noinline)) std::uint32_t exact_bits(const float (*states)[kMaxBlock], int h, int draw) {
  const UniformStream power = skip_uniforms(UniformStream{1, 1, 1}, draw + 1);
  const auto state = [&](int g, int b, int multiplier, unsigned m) {
    return static_cast<unsigned>(static_cast<std::uint64_t>(states[g][b]) * static_cast<unsigned>(multiplier) % m);
  };
  std::uint32_t bits = 0;
  for (int k = 0; k < kHalf; ++k) {
    const int b = kHalf * h + k;
    if (negates(state(0, b, power.x, kM1), state(1, b, power.y, kM2), state(2, b, power.z, kM3)))
      bits |= std::uint32_t{1} << k;
  }
  return bits;
}

// Permutations 32h .. 32h + 31 of the block (vector v, lane l: permutation
// 32h + 8v + l) through all their draws: bit 32h + b of words[i] is set when
// draw i of permutation 32h + b negates.
QT_LANES_INLINE void half_signs(const float (*states)[kMaxBlock], int h, int draws, std::uint64_t* words) {
  constexpr float rx = 171.0f / kM1, ry = 172.0f / kM2, rz = 170.0f / kM3;
  constexpr float cx = 2.0f / kM1, cy = 2.0f / kM2, cz = 2.0f / kM3;
  constexpr int V = kHalf / 8;
  v8f X[V], Y[V], Z[V];
  for (int v = 0; v < V; ++v) {
    X[v] = load8f(states[0] + kHalf * h + 8 * v);
    Y[v] = load8f(states[1] + kHalf * h + 8 * v);
    Z[v] = load8f(states[2] + kHalf * h + 8 * v);
  }
  for (int run = 0; run < draws; run += kRun) {
    const int end = std::min(draws, run + kRun);
    v8f lo = v8f{} + 1, hi = v8f{};  // the fractions' least and largest
    for (int i = run; i < end; ++i) {
      v8w bits = {};
      for (int v = 0; v < V; ++v) {
        X[v] = step(X[v], 171, kM1, rx);
        Y[v] = step(Y[v], 172, kM2, ry);
        Z[v] = step(Z[v], 170, kM3, rz);
        const v8f g = X[v] * cx + Y[v] * cy + Z[v] * cz;
        const v8s whole = __builtin_convertvector(g, v8s);
        const v8f frac = g - __builtin_convertvector(whole, v8f);
        lo = frac < lo ? frac : lo;
        hi = frac > hi ? frac : hi;
        bits |= (v8w)whole << (8 * v);  // below 6: three bits of each byte
      }
      // Lane l's byte v holds permutation 8v + l in its lowest bit: to bit
      // 8v + l, then the eight lanes together.
      bits = (bits & 0x01010101u) << v8w{0, 1, 2, 3, 4, 5, 6, 7};
      bits |= __builtin_shufflevector(bits, bits, 2, 3, 0, 1, 6, 7, 4, 5);
      bits |= __builtin_shufflevector(bits, bits, 1, 0, 3, 2, 5, 4, 7, 6);
      words[i] |= static_cast<std::uint64_t>(bits[0] | bits[4]) << (kHalf * h);
    }
    std::uint64_t near[4];
    const v8s edge = (lo < kEdge) | (hi > 1 - kEdge);
    __builtin_memcpy(near, &edge, sizeof near);
    if ((near[0] | near[1] | near[2] | near[3]) != 0)
      for (int i = run; i < end; ++i) {
        const std::uint64_t mine = std::uint64_t{0xFFFFFFFF} << (kHalf * h);
        words[i] = (words[i] & ~mine) | static_cast<std::uint64_t>(exact_bits(states, h, i)) << (kHalf * h);
      }
  }
}

// All the draws of a block's `count` permutations into words[i], draw i.
QT_KERNEL void block_signs(const float (*states)[kMaxBlock], int draws, int count, std::uint64_t* words) {
  half_signs(states, 0, draws, words);
  if (count > kHalf) half_signs(states, 1, draws, words);
}

}  // namespace

void draw_sign_bits(UniformStream start, int sample, int first, int count, std::vector<std::uint64_t>& flip_pat,
                    std::vector<std::uint64_t>& flip_mat) {
  flip_pat.assign(sample, 0);
  flip_mat.assign(sample, 0);
  if (sample <= 0 || count <= 0) return;
  // The multipliers' (2 * sample)-th powers: one permutation's states to the
  // next one's.
  const UniformStream jump = skip_uniforms(UniformStream{1, 1, 1}, 2LL * sample);
  UniformStream s = skip_uniforms(start, 2LL * sample * first);
  float states[3][kMaxBlock];
  for (int b = 0; b < kMaxBlock; ++b) {  // every lane, the unused ones too
    states[0][b] = static_cast<float>(s.x);
    states[1][b] = static_cast<float>(s.y);
    states[2][b] = static_cast<float>(s.z);
    s.x = static_cast<int>(1LL * jump.x * s.x % kM1);
    s.y = static_cast<int>(1LL * jump.y * s.y % kM2);
    s.z = static_cast<int>(1LL * jump.z * s.z % kM3);
  }
  std::vector<std::uint64_t> words(static_cast<std::size_t>(2) * sample, 0);
  block_signs(states, 2 * sample, count, words.data());
  const std::uint64_t used = count >= kMaxBlock ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
  for (int j = 0; j < sample; ++j) {
    flip_pat[j] = words[2 * j] & used;
    flip_mat[j] = words[2 * j + 1] & used;
  }
}

// Bounds from tabled to family-by-family sums; empty when some bound is not
// finite (the tables are then not used).
TableBounds table_bounds(const Components& c) {
  constexpr double u = 0x1p-53;
  const auto gamma = [](double k) { return k * u / (1 - k * u); };
  // S: gamma(n) on either side of the exact sum; Q: gamma(n + 2) family by
  // family and gamma(2n + 3) tabled (association/pair_tables.h); the factor
  // covers the rounding of the sums of Z and Z^2 here.
  const double n = c.sample;
  const double gs = 2 * gamma(n + 2) * (1 + 0x1p-20), gq = (gamma(n + 2) + gamma(2 * n + 3)) * (1 + 0x1p-20);
  TableBounds t;
  t.tes.assign(c.npoint, 0);
  t.teq.assign(c.npoint, 0);
  for (int p = 1; p <= c.npoint; ++p) {
    double sz = 0, sz2 = 0;
    for (int j = 1; j <= c.sample; ++j) {
      const double z = std::fabs(c.pat(j, p)) + std::fabs(c.mat(j, p));
      sz += z;
      sz2 += z * z;
    }
    t.tes[p - 1] = gs * sz;
    t.teq[p - 1] = gq * sz2;
    if (!std::isfinite(t.teq[p - 1])) return TableBounds{};
  }
  return t;
}

namespace {

// kSpread[v]: bit i of the byte v as byte i's lowest bit.
struct SpreadTable {
  std::uint64_t m[256];
  constexpr SpreadTable() : m() {
    for (int v = 0; v < 256; ++v)
      for (int i = 0; i < 8; ++i)
        if (v >> i & 1) m[v] |= std::uint64_t{1} << (8 * i);
  }
};
constexpr SpreadTable kSpread;

}  // namespace

typedef unsigned char Bytes8 __attribute__((vector_size(8)));
typedef std::uint16_t Offsets8 __attribute__((vector_size(16)));

// The eight patterns k of `bytes` (one a byte) as the offsets of entries k
// of table t into row[0 .. min(8, left) - 1].
inline void put_offsets(Pattern* row, std::uint64_t bytes, int t, int left) {
  Bytes8 b;
  __builtin_memcpy(&b, &bytes, sizeof b);
  const Offsets8 o = (__builtin_convertvector(b, Offsets8) + static_cast<std::uint16_t>(16 * t)) << 5;
  if (left >= 8) {
    __builtin_memcpy(row, &o, sizeof o);
  } else {
    for (int i = 0; i < left; ++i) row[i] = o[i];
  }
}

// Eight permutations at a time: each word's byte of them spread to one bit
// per pattern byte.
void pair_patterns(const std::vector<std::uint64_t>& flip_pat, const std::vector<std::uint64_t>& flip_mat, int count,
                   int sample, int column, Pattern* idx) {
  const int pairs = (sample + 1) / 2;
  const std::uint64_t used = count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
  for (int q = 0; q < pairs; ++q) {
    const int j = 2 * q;
    const std::uint64_t p0 = flip_pat[j] & used, m0 = flip_mat[j] & used;
    const std::uint64_t p1 = j + 1 < sample ? flip_pat[j + 1] & used : 0, m1 = j + 1 < sample ? flip_mat[j + 1] & used : 0;
    Pattern* row = idx + static_cast<std::size_t>(q) * kSpanWidth + column;
    const int t = q % kPairGroups;
    for (int k = 0; 8 * k < count; ++k) {
      const int shift = 8 * k;
      const std::uint64_t bytes = kSpread.m[p0 >> shift & 255] | kSpread.m[m0 >> shift & 255] << 1 |
                                  kSpread.m[p1 >> shift & 255] << 2 | kSpread.m[m1 >> shift & 255] << 3;
      put_offsets(row + shift, bytes, t, count - shift);
    }
  }
}

// The agreement bits x = pat ^ mat of four families, eight permutations at
// a time, spread as in pair_patterns.
void agreement_patterns(const std::vector<std::uint64_t>& flip_pat, const std::vector<std::uint64_t>& flip_mat,
                        int count, int sample, int column, Pattern* idx) {
  const int rows = (sample + 3) / 4;
  const std::uint64_t used = count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
  for (int r = 0; r < rows; ++r) {
    std::uint64_t x[4];
    for (int i = 0; i < 4; ++i) {
      const int j = 4 * r + i;
      x[i] = j < sample ? (flip_pat[j] ^ flip_mat[j]) & used : 0;
    }
    Pattern* row = idx + static_cast<std::size_t>(r) * kSpanWidth + column;
    const int t = r % kQuadGroups;
    for (int k = 0; 8 * k < count; ++k) {
      const int shift = 8 * k;
      const std::uint64_t bytes = kSpread.m[x[0] >> shift & 255] | kSpread.m[x[1] >> shift & 255] << 1 |
                                  kSpread.m[x[2] >> shift & 255] << 2 | kSpread.m[x[3] >> shift & 255] << 3;
      put_offsets(row + shift, bytes, t, count - shift);
    }
  }
}

}  // namespace qt
