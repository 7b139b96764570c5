// Permutations run in blocks of up to 64, in parallel, each block drawing
// its own part of the fixed uniform stream from the states jumped ahead to its
// first draw, so the signs are those of one pass in permutation order.  A
// block adds every permutation's family terms to its sums in family order,
// or, from 16 families on, one table entry per pair of families
// (association/pair_tables.h) for both statistics: a value the tables'
// interval cannot place is taken from that permutation's family-by-family
// sums, so every count is that of the sharing test's kernel and the plain
// allele statistic bit for bit.  Only whole counts leave a block, and they
// add up the same in any order.
#include "association/combined_permutation.h"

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

constexpr int kMaxBlock = 64;  // permutations in one bit word

// What the permutations are compared with, per marker p - 1: the sharing
// statistic (or its size), as an interval [s_lo, s_hi] that is one value at
// an exact point; the allele statistic's size, the largest over the marker's
// columns; their larger, as an interval; and the largest of those over the
// markers.  Column i (0-based) of the allele components belongs to marker
// marker_of[i], and marker p - 1's columns are first[p - 1] .. first[p] - 1.
struct Observed {
  bool two_sided = false;
  const StatBounds* bounds = nullptr;
  std::vector<double> s_lo, s_hi, a, c_lo, c_hi;
  std::vector<int> first, marker_of;
  double max_lo = kBelowEveryStatistic, max_hi = kBelowEveryStatistic;
  // The tables' bounds of the sharing and the allele sums, when the tabled
  // kernel runs.
  const TableBounds* sharing_tables = nullptr;
  const TableBounds* allele_tables = nullptr;
};

struct Counts {
  // per marker: the combined value's, the sharing statistic's and the
  // allele statistic's permutations above (greater) and equal (ties)
  std::vector<std::int64_t> cg, ct, sg, st, ag, at;
  std::int64_t overall_greater = 0, overall_ties = 0;
  std::vector<unsigned char> unsure;
  std::vector<int> unsure_perms;
  explicit Counts(int npoint)
      : cg(npoint, 0), ct(npoint, 0), sg(npoint, 0), st(npoint, 0), ag(npoint, 0), at(npoint, 0),
        unsure(npoint, 0) {}
  void add(const Counts& o) {
    for (std::size_t p = 0; p < cg.size(); ++p) {
      cg[p] += o.cg[p];
      ct[p] += o.ct[p];
      sg[p] += o.sg[p];
      st[p] += o.st[p];
      ag[p] += o.ag[p];
      at[p] += o.at[p];
      unsure[p] |= o.unsure[p];
    }
    overall_greater += o.overall_greater;
    overall_ties += o.overall_ties;
    unsure_perms.insert(unsure_perms.end(), o.unsure_perms.begin(), o.unsure_perms.end());
  }
};

struct Block {
  int first = 0, count = 0;
  std::vector<std::uint64_t> flip_pat, flip_mat;  // bit b: permutation first + b negates the component
};

// The draws of the sharing test's permutations (association/pair_tables.h).
void draw_signs(Block& blk, UniformStream start, int sample) {
  draw_sign_bits(start, sample, blk.first, blk.count, blk.flip_pat, blk.flip_mat);
}

// kFlip[nibble][i]: the sign bit when bit i of the nibble is set.
struct FlipTable {
  long long m[16][4];
  constexpr FlipTable() : m() {
    for (int n = 0; n < 16; ++n)
      for (int i = 0; i < 4; ++i) m[n][i] = (n >> i & 1) ? static_cast<long long>(0x8000000000000000ULL) : 0;
  }
};
constexpr FlipTable kFlip;

// The sums S and Q of permutations 4g..4g+3 of the block over the
// components z (group v of four points): out[i * 8 + l] and out[i * 8 + 4 +
// l] for permutation 4g + i and point 4v + l + 1.  Each lane adds its family
// terms (+-zpat) + (+-zmat) in family order, a sign flipped by its bit, as
// the sharing test's kernel does.
QT_LANES_INLINE void group_sums(const Components& c, const Block& blk, int v, int g, double* out) {
  using namespace lanes;
  const int sample = c.sample;
  const double* zv = c.z.data() + static_cast<std::size_t>(v) * sample * 8;
  v4d S[4] = {}, Q[4] = {};
  for (int j = 0; j < sample; ++j) {
    v4i zp, zm;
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
  for (int i = 0; i < 4; ++i) {
    store4(out + i * 8, S[i]);
    store4(out + i * 8 + 4, Q[i]);
  }
}

QT_KERNEL void kernel_sums(const Components& c, const Block& blk, int v, int g, double* sums) {
  group_sums(c, blk, v, g, sums);
}

// One permutation's values at point p - 1, from its family-by-family sums:
// the sharing statistic (its size two-sided), an interval at an
// approximate point, and the allele statistic's size a, given.
struct PointValues {
  double lo, hi, a;
};

QT_LANES_INLINE PointValues point_values(double S, double Q, double a, int p, const Observed& obs, double n) {
  const double t = statistic(S, Q, n);
  double lo = obs.two_sided ? std::fabs(t) : t, hi = lo;
  if (obs.bounds != nullptr && obs.bounds->approx[p]) {
    stat_interval(S, Q, obs.bounds->es[p], obs.bounds->eq[p], n, lo, hi);
    if (obs.two_sided) size_interval(lo, hi);
  }
  return {lo, hi, a};
}

// The allele statistics' sizes of the block's permutations from their
// family-by-family sums, each marker's largest over its columns: permutation
// first + b's at marker p - 1 into a[b * npoint + p - 1] (which start below
// every statistic).
QT_KERNEL void stepwise_alleles(const Components& allele, const Block& blk, const Observed& obs, double* a) {
  const double n = allele.sample;
  const int npoint = static_cast<int>(obs.a.size());
  double sums[32];
  for (int v = 0; v < allele.groups; ++v) {
    for (int g = 0; 4 * g < blk.count; ++g) {
      group_sums(allele, blk, v, g, sums);
      for (int i = 0; i < 4 && 4 * g + i < blk.count; ++i) {
        const int b = 4 * g + i;
        for (int l = 0; l < 4 && 4 * v + l < allele.npoint; ++l) {
          const double t = std::fabs(statistic(sums[i * 8 + l], sums[i * 8 + 4 + l], n));
          double& top = a[b * npoint + obs.marker_of[4 * v + l]];
          if (t > top) top = t;
        }
      }
    }
  }
}

// Counts the point's comparisons and raises the permutation's largest value.
QT_LANES_INLINE void count_point(const PointValues& v, int p, const Observed& obs, Counts& out, double& maxlo,
                                 double& maxhi) {
  tally(order(v.lo, v.hi, obs.s_lo[p], obs.s_hi[p]), out.sg[p], out.st[p], out.unsure[p]);
  if (v.a > obs.a[p])
    ++out.ag[p];
  else if (v.a == obs.a[p])
    ++out.at[p];
  const double clo = std::max(v.lo, v.a), chi = std::max(v.hi, v.a);
  tally(order(clo, chi, obs.c_lo[p], obs.c_hi[p]), out.cg[p], out.ct[p], out.unsure[p]);
  if (clo > maxlo) maxlo = clo;
  if (chi > maxhi) maxhi = chi;
}

// The family-by-family kernel: maxlo[b] and maxhi[b] get permutation
// first + b's largest value.
void stepwise_block(const Components& sharing, const Components& allele, const Block& blk, const Observed& obs,
                    Counts& out, double* maxlo, double* maxhi) {
  const double n = sharing.sample;
  const int npoint = sharing.npoint;
  std::vector<double> a(static_cast<std::size_t>(blk.count) * npoint, kBelowEveryStatistic);
  stepwise_alleles(allele, blk, obs, a.data());
  double sums[32];
  for (int v = 0; v < sharing.groups; ++v) {
    for (int g = 0; 4 * g < blk.count; ++g) {
      kernel_sums(sharing, blk, v, g, sums);
      for (int i = 0; i < 4 && 4 * g + i < blk.count; ++i) {
        const int b = 4 * g + i;
        const double* at = sums + i * 8;
        for (int l = 0; l < 4 && 4 * v + l < npoint; ++l) {
          const int p = 4 * v + l;
          count_point(point_values(at[l], at[4 + l], a[b * npoint + p], p, obs, n), p, obs, out, maxlo[b],
                      maxhi[b]);
        }
      }
    }
  }
}

// The four points' S and Q of permutation first + b, added family by family
// exactly as group_sums adds them.
QT_LANES_INLINE void stepwise_sums(const Components& c, const Block& blk, int v, int b, lanes::v4d& S,
                                   lanes::v4d& Q) {
  using namespace lanes;
  const double* zv = c.z.data() + static_cast<std::size_t>(v) * c.sample * 8;
  const long long sign = static_cast<long long>(0x8000000000000000ULL);
  S = v4d{};
  Q = v4d{};
  for (int j = 0; j < c.sample; ++j) {
    v4i zp, zm;
    __builtin_memcpy(&zp, zv + j * 8, sizeof zp);
    __builtin_memcpy(&zm, zv + j * 8 + 4, sizeof zm);
    const long long fp = (blk.flip_pat[j] >> b & 1) ? sign : 0;
    const long long fm = (blk.flip_mat[j] >> b & 1) ? sign : 0;
    const v4d d = (v4d)(zp ^ fp) + (v4d)(zm ^ fm);
    S += d;
    Q += d * d;
  }
}

// Permutation first + b's allele statistic at marker p - 1 from its
// family-by-family sums: the largest size over the marker's columns.
QT_LANES_INLINE double stepwise_allele(const Components& allele, const Block& blk, int b, int p, const Observed& obs) {
  const double n = allele.sample;
  double top = kBelowEveryStatistic;
  for (int i = obs.first[p]; i < obs.first[p + 1]; ++i) {
    lanes::v4d S, Q;
    stepwise_sums(allele, blk, i / 4, b, S, Q);
    top = std::max(top, std::fabs(statistic(S[i % 4], Q[i % 4], n)));
  }
  return top;
}

// Blocks counted in one pass of the tabled kernel (association/pair_tables.h),
// with the allele values of its columns.
struct Span : PassSpan<Block, Counts> {
  std::vector<double> alo, ahi;  // the allele values, [column * npoint + p]
};

// The allele statistics' sizes of the span's permutations from the tables
// on its pair patterns, each marker's largest over its columns, as
// intervals that hold the family-by-family values: column s's at marker
// p - 1 in [alo, ahi][s * npoint + p - 1] (which start below every
// statistic).
QT_KERNEL void tabled_alleles(const Components& allele, const Span& sp, const Observed& obs, double* alo,
                              double* ahi) {
  using namespace lanes;
  const double n = allele.sample;
  const int npoint = static_cast<int>(obs.a.size());
  const TableBounds& ta = *obs.allele_tables;
  v4d accSA[2][kSpanWidth], accQA[2][kSpanWidth];
  for (int v0 = 0; v0 < allele.groups; v0 += 2) {
    const int ng =
        group_table_sums(allele, sp.idx.data(), sp.agree.data(), v0, sp.width / kLookupLanes, accSA, accQA);
    for (int v = v0; v < v0 + ng; ++v) {
      for (int s = 0; s < sp.width; ++s) {
        for (int l = 0; l < 4 && 4 * v + l < allele.npoint; ++l) {
          const int i = 4 * v + l, at = s * npoint + obs.marker_of[i];
          double lo, hi;
          stat_interval(accSA[v - v0][s][l], accQA[v - v0][s][l], ta.tes[i], ta.teq[i], n, lo, hi);
          size_interval(lo, hi);
          if (lo > alo[at]) alo[at] = lo;
          if (hi > ahi[at]) ahi[at] = hi;
        }
      }
    }
  }
}

// The tabled kernel (association/pair_tables.h), for both statistics on
// the same pair patterns: each value is an interval that holds the
// family-by-family one, and a point whose comparisons an interval leaves
// open is counted on the family-by-family sums of that permutation.
// maxlo[k][b] and maxhi[k][b] are block k's.
QT_KERNEL void tabled_block(const Components& sharing, const Components& allele, Span& sp, const Observed& obs,
                            double (*maxlo)[kMaxBlock], double (*maxhi)[kMaxBlock]) {
  using namespace lanes;
  const double n = sharing.sample;
  const int npoint = sharing.npoint;
  const TableBounds& ts = *obs.sharing_tables;
  span_patterns(sp, sharing.sample);
  sp.alo.assign(static_cast<std::size_t>(sp.width) * npoint, kBelowEveryStatistic);
  sp.ahi.assign(sp.alo.size(), kBelowEveryStatistic);
  tabled_alleles(allele, sp, obs, sp.alo.data(), sp.ahi.data());
  v4d accS[2][kSpanWidth], accQ[2][kSpanWidth];
  for (int v0 = 0; v0 < sharing.groups; v0 += 2) {
    const int ng =
        group_table_sums(sharing, sp.idx.data(), sp.agree.data(), v0, sp.width / kLookupLanes, accS, accQ);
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
            const bool approx = obs.bounds != nullptr && obs.bounds->approx[p];
            const double es = approx ? (obs.bounds->es[p] + ts.tes[p]) * (1 + 0x1p-50) : ts.tes[p];
            const double eq = approx ? (obs.bounds->eq[p] + ts.teq[p]) * (1 + 0x1p-50) : ts.teq[p];
            double lo, hi;
            stat_interval(accS[v - v0][col][l], accQ[v - v0][col][l], es, eq, n, lo, hi);
            if (obs.two_sided) size_interval(lo, hi);
            const double alo = sp.alo[col * npoint + p], ahi = sp.ahi[col * npoint + p];
            const double clo = std::max(lo, alo), chi = std::max(hi, ahi);
            const Order os = order(lo, hi, obs.s_lo[p], obs.s_hi[p]);
            const Order oa = order(alo, ahi, obs.a[p], obs.a[p]);
            const Order oc = order(clo, chi, obs.c_lo[p], obs.c_hi[p]);
            if (os == Order::unsure || oa == Order::unsure || oc == Order::unsure) {
              if (!stepwise) {
                stepwise_sums(sharing, blk, v, b, sS, sQ);
                stepwise = true;
              }
              count_point(point_values(sS[l], sQ[l], stepwise_allele(allele, blk, b, p, obs), p, obs, n), p, obs,
                          out, maxlo[k][b], maxhi[k][b]);
              continue;
            }
            tally(os, out.sg[p], out.st[p], out.unsure[p]);
            if (oa == Order::above)
              ++out.ag[p];
            else if (oa == Order::tie)
              ++out.at[p];
            tally(oc, out.cg[p], out.ct[p], out.unsure[p]);
            if (clo > maxlo[k][b]) maxlo[k][b] = clo;
            if (chi > maxhi[k][b]) maxhi[k][b] = chi;
          }
        }
      }
    }
  }
}

// Permutation first + b's largest value from its family-by-family sums.
void stepwise_maximum(const Components& sharing, const Components& allele, const Block& blk, int b,
                      const Observed& obs, double& maxlo, double& maxhi) {
  const double n = sharing.sample;
  maxlo = maxhi = kBelowEveryStatistic;
  for (int v = 0; v < sharing.groups; ++v) {
    lanes::v4d S, Q;
    stepwise_sums(sharing, blk, v, b, S, Q);
    for (int l = 0; l < 4 && 4 * v + l < sharing.npoint; ++l) {
      const PointValues pv = point_values(S[l], Q[l], kBelowEveryStatistic, 4 * v + l, obs, n);
      maxlo = std::max(maxlo, pv.lo);
      maxhi = std::max(maxhi, pv.hi);
    }
  }
  for (int v = 0; v < allele.groups; ++v) {
    lanes::v4d S, Q;
    stepwise_sums(allele, blk, v, b, S, Q);
    for (int l = 0; l < 4 && 4 * v + l < allele.npoint; ++l) {
      const double a = std::fabs(statistic(S[l], Q[l], n));
      maxlo = std::max(maxlo, a);
      maxhi = std::max(maxhi, a);
    }
  }
}

// The counts of the span's blocks into *out[k]; tally[k][b] = 2, 1 or 0
// as permutation first + b of block k has its largest value above, equal
// to or below the observed largest, -1 when the bounds leave that open.
void count_span(const Components& sharing, const Components& allele, Span& sp, const Observed& obs,
                signed char* const* tally) {
  double maxlo[kSpanBlocks][kMaxBlock], maxhi[kSpanBlocks][kMaxBlock];
  for (int k = 0; k < sp.n; ++k)
    for (int b = 0; b < sp.blk[k]->count; ++b) maxlo[k][b] = maxhi[k][b] = kBelowEveryStatistic;
  const bool tabled = obs.sharing_tables != nullptr;
  if (tabled)
    tabled_block(sharing, allele, sp, obs, maxlo, maxhi);
  else
    for (int k = 0; k < sp.n; ++k) stepwise_block(sharing, allele, *sp.blk[k], obs, *sp.out[k], maxlo[k], maxhi[k]);
  for (int k = 0; k < sp.n; ++k) {
    const Block& blk = *sp.blk[k];
    Counts& out = *sp.out[k];
    for (int b = 0; b < blk.count; ++b) {
      Order o = order(maxlo[k][b], maxhi[k][b], obs.max_lo, obs.max_hi);
      if (o == Order::unsure && tabled) {
        // The tables' intervals leave it open: as the family-by-family sums
        // place it.
        stepwise_maximum(sharing, allele, blk, b, obs, maxlo[k][b], maxhi[k][b]);
        o = order(maxlo[k][b], maxhi[k][b], obs.max_lo, obs.max_hi);
      }
      signed char& t = tally[k][b];
      t = o == Order::above ? 2 : o == Order::tie ? 1 : o == Order::below ? 0 : -1;
      if (t == 2)
        ++out.overall_greater;
      else if (t == 1)
        ++out.overall_ties;
      else if (t < 0)
        out.unsure_perms.push_back(blk.first + b);
    }
  }
}

// One block counted on its own (a span of one) into out and tally.
void count_block(const Components& sharing, const Components& allele, const Block& blk, const Observed& obs,
                 Counts& out, signed char* tally) {
  Span sp;
  sp.n = 1;
  sp.blk[0] = &blk;
  sp.out[0] = &out;
  count_span(sharing, allele, sp, obs, &tally);
}

// Permutations per block: a multiple of 4 up to 64, fewer when that leaves
// fewer than four blocks per thread.  The results do not depend on it.
int block_size(int count) { return std::clamp(count / (16 * max_threads()) * 4, 4, kMaxBlock); }


Counts run_all(const Components& sh, const Components& al, const Observed& obs, UniformStream start, int permu) {
  const int size = block_size(permu);
  const int nblock = permu > 0 ? blocks_of(permu, size) : 0;
  // Spans of several blocks only where each thread still gets 16 spans or
  // more (a run on one thread, or many permutations), so that the last
  // spans leave no thread idle for long.
  const int per_span = span_blocks(nblock, 16);
  const int nspan = blocks_of(nblock, per_span);
  Counts total(sh.npoint);
  Progress progress("permutations", permu);
  std::atomic<int> done{0};
#pragma omp parallel
  {
    Counts mine(sh.npoint);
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
        draw_signs(blk[k], start, sh.sample);
        count += blk[k].count;
      }
      count_span(sh, al, sp, obs, tallies);
      const int d = done += count;
      if (is_first_thread()) progress.update(d);
    }
#pragma omp critical
    total.add(mine);
  }
  return total;
}

// The sequential stop (association/sequential_stop.h), decided on the
// largest values in permutation order.
Counts run_until(const Components& sh, const Components& al, const Observed& obs, UniformStream start, int permu,
                 int adaptive, int& done) {
  return sequential_stop<Block, Counts, Span>(
      sh.npoint, permu, adaptive, done, block_size, [&](Block& blk) { draw_signs(blk, start, sh.sample); },
      [&](Span& sp, signed char* const* tallies) { count_span(sh, al, sp, obs, tallies); },
      [&](const Block& blk, Counts& out, signed char* tally) { count_block(sh, al, blk, obs, out, tally); });
}

double share(std::int64_t greater, std::int64_t ties, int n) {
  return (static_cast<double>(greater) + 0.5 * static_cast<double>(ties)) / n;
}

}  // namespace

PermutationOutcome combined_permutation_test(const Components& sharing, const Components& allele,
                                             const std::vector<int>& first, const std::vector<double>& sharing_stat,
                                             const std::vector<double>& allele_stat,
                                             const PermutationOptions& options, UniformStream& random, DRow pvalue,
                                             MarkerPValues& own, const StatBounds* bounds, Undecided* undecided) {
  if (tests_part(options, sharing.npoint)) {
    // The core markers alone: their sharing points, and their allele
    // columns first[core_first - 1] .. first[core_last] - 1.
    const int lo = options.core_first, hi = options.core_last, k = hi - lo + 1;
    PermutationOptions core = options;
    core.core_first = core.core_last = 0;
    std::vector<int> part_first(first.begin() + (lo - 1), first.begin() + hi + 1);
    for (int& f : part_first) f -= first[lo - 1];
    const int a = first[lo - 1] + 1, b = first[hi];
    StatBounds part_bounds;
    if (bounds != nullptr) part_bounds = point_range(*bounds, lo, hi);
    DVector part_p = dvector(1, k);
    MarkerPValues part_own;
    const PermutationOutcome out = combined_permutation_test(
        point_range(sharing, lo, hi), point_range(allele, a, b), part_first, point_range(sharing_stat, lo, hi),
        point_range(allele_stat, a, b), core, random, part_p, part_own, bounds != nullptr ? &part_bounds : nullptr,
        undecided);
    if (undecided != nullptr)
      for (int& p : undecided->points) p += lo - 1;
    const double untested = std::nan("");
    own.sharing.assign(sharing.npoint, untested);
    own.allele.assign(sharing.npoint, untested);
    for (int p = 1; p <= sharing.npoint; ++p) pvalue[p] = untested;
    for (int p = lo; p <= hi; ++p) {
      pvalue[p] = part_p[p - lo + 1];
      own.sharing[p - 1] = part_own.sharing[p - lo];
      own.allele[p - 1] = part_own.allele[p - lo];
    }
    return out;
  }
  const int npoint = sharing.npoint, permu = options.permu;
  Observed obs;
  obs.two_sided = options.two_sided;
  obs.bounds = bounds;
  obs.s_lo.resize(npoint);
  obs.s_hi.resize(npoint);
  obs.a.resize(npoint);
  obs.c_lo.resize(npoint);
  obs.c_hi.resize(npoint);
  obs.first = first;
  obs.marker_of.resize(allele.npoint);
  for (int p = 0; p < npoint; ++p)
    for (int i = first[p]; i < first[p + 1]; ++i) obs.marker_of[i] = p;
  for (int p = 0; p < npoint; ++p) {
    double lo = sharing_stat[p], hi = lo;
    if (bounds != nullptr) {
      lo = bounds->lo[p];
      hi = bounds->hi[p];
    }
    if (options.two_sided) size_interval(lo, hi);
    obs.s_lo[p] = lo;
    obs.s_hi[p] = hi;
    obs.a[p] = kBelowEveryStatistic;
    for (int i = first[p]; i < first[p + 1]; ++i) obs.a[p] = std::max(obs.a[p], std::fabs(allele_stat[i]));
    obs.c_lo[p] = std::max(lo, obs.a[p]);
    obs.c_hi[p] = std::max(hi, obs.a[p]);
    obs.max_lo = std::max(obs.max_lo, obs.c_lo[p]);
    obs.max_hi = std::max(obs.max_hi, obs.c_hi[p]);
  }
  TableBounds sharing_tables, allele_tables;
  if (sharing.sample >= kTabledFamilies && permu > 0) {
    sharing_tables = table_bounds(sharing);
    allele_tables = table_bounds(allele);
    if (!sharing_tables.tes.empty() && !allele_tables.tes.empty()) {
      obs.sharing_tables = &sharing_tables;
      obs.allele_tables = &allele_tables;
    }
  }
  const UniformStream start = random;
  PermutationOutcome out;
  Counts total = options.adaptive > 0 ? run_until(sharing, allele, obs, start, permu, options.adaptive, out.done)
                                      : run_all(sharing, allele, obs, start, permu);
  if (options.adaptive <= 0) out.done = permu;
  random = skip_uniforms(start, 2LL * sharing.sample * std::max(out.done, 0));
  const int n = out.done;
  own.sharing.assign(npoint, 0);
  own.allele.assign(npoint, 0);
  for (int p = 1; p <= npoint; ++p) {
    pvalue[p] = share(total.cg[p - 1], total.ct[p - 1], n);
    own.sharing[p - 1] = share(total.sg[p - 1], total.st[p - 1], n);
    own.allele[p - 1] = share(total.ag[p - 1], total.at[p - 1], n);
  }
  out.overall = share(total.overall_greater, total.overall_ties, n);
  if (undecided != nullptr) {
    *undecided = Undecided{};
    for (int p = 1; p <= npoint; ++p)
      if (total.unsure[p - 1]) undecided->points.push_back(p);
    undecided->permutations = total.unsure_perms;
    std::sort(undecided->permutations.begin(), undecided->permutations.end());
  }
  return out;
}

}  // namespace qt
