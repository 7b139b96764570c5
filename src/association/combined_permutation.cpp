// Permutations run in blocks of up to 64, in parallel, each block drawing
// its own part of the fixed rand1 stream from the states jumped ahead to its
// first draw, so the signs are those of one pass in permutation order.  A
// block walks the families in order once per tile of markers and adds every
// permutation's family terms to its sums: each (marker, permutation) sum is
// still added over the families in order, so the sharing statistics are
// those of the sharing test's kernel bit for bit.  Only whole counts leave
// a block, and they add up the same in any order.
#include "association/combined_permutation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "association/lanes.h"
#include "association/rand1.h"
#include "association/statistic.h"
#include "support/progress.h"

namespace qt {

namespace {

constexpr int kMaxBlock = 64;  // permutations in one bit word

// What the permutations are compared with, per marker p - 1: the sharing
// statistic (or its size), as an interval [s_lo, s_hi] that is one value at
// an exact point; the allele statistic's size; their larger, as an interval;
// and the largest of those over the markers.
struct Observed {
  bool two_sided = false;
  const StatBounds* bounds = nullptr;
  std::vector<double> s_lo, s_hi, a, c_lo, c_hi;
  double max_lo = kBelowEveryStatistic, max_hi = kBelowEveryStatistic;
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

// The draws of the sharing test's permutations: per permutation, per family
// in order, the paternal then the maternal number; a number of 0.5 or more
// negates the component.
void draw_signs(Block& blk, Rand1State start, int sample) {
  Rand1State s = rand1_skip(start, 2LL * sample * blk.first);
  blk.flip_pat.assign(sample, 0);
  blk.flip_mat.assign(sample, 0);
  for (int b = 0; b < blk.count; ++b) {
    for (int j = 0; j < sample; ++j) {
      const double u = rand1_next(s);
      const double v = rand1_next(s);
      blk.flip_pat[j] |= static_cast<std::uint64_t>(!(u < 0.5)) << b;
      blk.flip_mat[j] |= static_cast<std::uint64_t>(!(v < 0.5)) << b;
    }
  }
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

// Both statistics' sums: sharing into sums[0..31], allele into sums[32..63].
QT_KERNEL void both_sums(const Components& sharing, const Components& allele, const Block& blk, int v, int g,
                         double* sums) {
  group_sums(sharing, blk, v, g, sums);
  group_sums(allele, blk, v, g, sums + 32);
}

void count(Order o, std::int64_t& greater, std::int64_t& ties, unsigned char& unsure) {
  switch (o) {
    case Order::above:
      ++greater;
      break;
    case Order::tie:
      ++ties;
      break;
    case Order::below:
      break;
    case Order::unsure:
      unsure = 1;
  }
}

// The block's counts; tally[b] = 2, 1 or 0 as permutation first + b's
// largest value is above, equal to or below the observed largest, -1 when
// the bounds leave that open.
void count_block(const Components& sharing, const Components& allele, const Block& blk, const Observed& obs,
                 Counts& out, signed char* tally) {
  const double n = sharing.sample;
  const int npoint = sharing.npoint;
  double maxlo[kMaxBlock], maxhi[kMaxBlock];
  for (int b = 0; b < blk.count; ++b) maxlo[b] = maxhi[b] = kBelowEveryStatistic;
  double sums[64];
  for (int v = 0; v < sharing.groups; ++v) {
    for (int g = 0; 4 * g < blk.count; ++g) {
      both_sums(sharing, allele, blk, v, g, sums);
      for (int i = 0; i < 4 && 4 * g + i < blk.count; ++i) {
        const int b = 4 * g + i;
        const double* at = sums + i * 8;
        for (int l = 0; l < 4 && 4 * v + l < npoint; ++l) {
          const int p = 4 * v + l;
          const double S = at[l], Q = at[4 + l], SA = at[32 + l], QA = at[36 + l];
          const double t = statistic(S, Q, n);
          double lo = obs.two_sided ? std::fabs(t) : t, hi = lo;
          if (obs.bounds != nullptr && obs.bounds->approx[p]) {
            stat_interval(S, Q, obs.bounds->es[p], obs.bounds->eq[p], n, lo, hi);
            if (obs.two_sided) size_interval(lo, hi);
          }
          const double a = std::fabs(statistic(SA, QA, n));
          count(order(lo, hi, obs.s_lo[p], obs.s_hi[p]), out.sg[p], out.st[p], out.unsure[p]);
          if (a > obs.a[p])
            ++out.ag[p];
          else if (a == obs.a[p])
            ++out.at[p];
          const double clo = std::max(lo, a), chi = std::max(hi, a);
          count(order(clo, chi, obs.c_lo[p], obs.c_hi[p]), out.cg[p], out.ct[p], out.unsure[p]);
          if (clo > maxlo[b]) maxlo[b] = clo;
          if (chi > maxhi[b]) maxhi[b] = chi;
        }
      }
    }
  }
  for (int b = 0; b < blk.count; ++b) {
    const Order o = order(maxlo[b], maxhi[b], obs.max_lo, obs.max_hi);
    tally[b] = o == Order::above ? 2 : o == Order::tie ? 1 : o == Order::below ? 0 : -1;
    if (tally[b] == 2)
      ++out.overall_greater;
    else if (tally[b] == 1)
      ++out.overall_ties;
    else if (tally[b] < 0)
      out.unsure_perms.push_back(blk.first + b);
  }
}

int max_threads() {
#ifdef _OPENMP
  return omp_get_max_threads();
#else
  return 1;
#endif
}

// Permutations per block: a multiple of 4 up to 64, fewer when that leaves
// fewer than four blocks per thread.  The results do not depend on it.
int block_size(int count) { return std::clamp(count / (16 * max_threads()) * 4, 4, kMaxBlock); }

Counts run_all(const Components& sh, const Components& al, const Observed& obs, Rand1State start, int permu) {
  const int size = block_size(permu);
  const int nblock = permu > 0 ? blocks_of(permu, size) : 0;
  Counts total(sh.npoint);
  Progress progress("permutations", permu);
  std::atomic<int> done{0};
#pragma omp parallel
  {
    Counts mine(sh.npoint);
    Block blk;
    signed char tally[kMaxBlock];
#pragma omp for schedule(dynamic, 1)
    for (int i = 0; i < nblock; ++i) {
      blk.first = i * size;
      blk.count = std::min(size, permu - blk.first);
      draw_signs(blk, start, sh.sample);
      count_block(sh, al, blk, obs, mine, tally);
      const int d = done += blk.count;
      if (is_first_thread()) progress.update(d);
    }
#pragma omp critical
    total.add(mine);
  }
  return total;
}

// The sequential stop, decided on the largest values in permutation order:
// waves of blocks run in parallel, then are tallied in order; the block that
// holds the stop is counted again up to it and later ones are dropped.
Counts run_until(const Components& sh, const Components& al, const Observed& obs, Rand1State start, int permu,
                 int adaptive, int& done) {
  const std::int64_t goal = 2 * static_cast<std::int64_t>(adaptive);  // in halves
  const int widest = kMaxBlock * 4 * max_threads();
  Counts total(sh.npoint);
  Progress progress("permutations", permu);
  done = 0;
  while (done < permu) {
    const int len = std::min(permu - done, std::clamp(done, kMaxBlock, widest));
    const int size = block_size(len);
    const int nblock = blocks_of(len, size);
    std::vector<Block> blocks(nblock);
    std::vector<Counts> counts(nblock, Counts(sh.npoint));
    std::vector<signed char> tally(static_cast<std::size_t>(nblock) * kMaxBlock);
#pragma omp parallel for schedule(dynamic, 1)
    for (int i = 0; i < nblock; ++i) {
      Block& blk = blocks[i];
      blk.first = done + i * size;
      blk.count = std::min(size, done + len - blk.first);
      draw_signs(blk, start, sh.sample);
      count_block(sh, al, blk, obs, counts[i], tally.data() + kMaxBlock * i);
    }
    for (int i = 0; i < nblock; ++i) {
      Block& blk = blocks[i];
      std::int64_t sum = 2 * total.overall_greater + total.overall_ties;
      for (int b = 0; b < blk.count; ++b) {
        const signed char t = tally[kMaxBlock * i + b];
        if (t < 0) {  // the bounds leave open where the stop falls
          total.unsure_perms.push_back(blk.first + b);
          done = blk.first + b + 1;
          return total;
        }
        sum += t;
        if (sum >= goal) {
          blk.count = b + 1;
          Counts part(sh.npoint);
          count_block(sh, al, blk, obs, part, tally.data() + kMaxBlock * i);
          total.add(part);
          done = blk.first + blk.count;
          progress.update(permu);
          return total;
        }
      }
      total.add(counts[i]);
    }
    done += len;
    progress.update(done);
  }
  return total;
}

double share(std::int64_t greater, std::int64_t ties, int n) {
  return (static_cast<double>(greater) + 0.5 * static_cast<double>(ties)) / n;
}

}  // namespace

PermutationOutcome combined_permutation_test(const Components& sharing, const Components& allele,
                                             const std::vector<double>& sharing_stat,
                                             const std::vector<double>& allele_stat,
                                             const PermutationOptions& options, Rand1State& random, DRow pvalue,
                                             MarkerPValues& own, const StatBounds* bounds, Undecided* undecided) {
  const int npoint = sharing.npoint, permu = options.permu;
  Observed obs;
  obs.two_sided = options.two_sided;
  obs.bounds = bounds;
  obs.s_lo.resize(npoint);
  obs.s_hi.resize(npoint);
  obs.a.resize(npoint);
  obs.c_lo.resize(npoint);
  obs.c_hi.resize(npoint);
  for (int p = 0; p < npoint; ++p) {
    double lo = sharing_stat[p], hi = lo;
    if (bounds != nullptr) {
      lo = bounds->lo[p];
      hi = bounds->hi[p];
    }
    if (options.two_sided) size_interval(lo, hi);
    obs.s_lo[p] = lo;
    obs.s_hi[p] = hi;
    obs.a[p] = std::fabs(allele_stat[p]);
    obs.c_lo[p] = std::max(lo, obs.a[p]);
    obs.c_hi[p] = std::max(hi, obs.a[p]);
    obs.max_lo = std::max(obs.max_lo, obs.c_lo[p]);
    obs.max_hi = std::max(obs.max_hi, obs.c_hi[p]);
  }
  const Rand1State start = random;
  PermutationOutcome out;
  Counts total = options.adaptive > 0 ? run_until(sharing, allele, obs, start, permu, options.adaptive, out.done)
                                      : run_all(sharing, allele, obs, start, permu);
  if (options.adaptive <= 0) out.done = permu;
  random = rand1_skip(start, 2LL * sharing.sample * std::max(out.done, 0));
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
