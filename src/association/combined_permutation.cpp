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
#include "support/state.h"

namespace qt {

namespace {

constexpr int kMaxBlock = 64;  // permutations in one bit word
constexpr int kTile = 32;      // markers summed together

// The components family by family: row j (0-based) holds the markers' values
// side by side, so that one family's terms for a tile of markers are added
// in one sweep.
struct Rows {
  int sample = 0, npoint = 0;
  std::vector<double> sp, sm, ap, am;  // [j * npoint + p - 1]
  Rows(const Components& s, const Components& a) : sample(s.sample), npoint(s.npoint) {
    const std::size_t size = static_cast<std::size_t>(sample) * npoint;
    sp.resize(size);
    sm.resize(size);
    ap.resize(size);
    am.resize(size);
    for (int j = 1; j <= sample; ++j)
      for (int p = 1; p <= npoint; ++p) {
        const std::size_t at = static_cast<std::size_t>(j - 1) * npoint + p - 1;
        sp[at] = s.pat(j, p);
        sm[at] = s.mat(j, p);
        ap[at] = a.pat(j, p);
        am[at] = a.mat(j, p);
      }
  }
};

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

// sums[(b * 4 + k) * kTile + p - p0] for the block's permutations b and the
// markers p0..p1-1: k = 0, 1 the sharing S and Q, k = 2, 3 the allele ones.
// A negated component is the component times -1, which is exact.
QT_KERNEL void tile_sums(const Rows& r, const Block& blk, int p0, int p1, double* sums) {
  const int w = p1 - p0, np = r.npoint;
  std::fill(sums, sums + static_cast<std::size_t>(blk.count) * 4 * kTile, 0.0);
  for (int j = 0; j < r.sample; ++j) {
    const std::size_t row = static_cast<std::size_t>(j) * np + p0;
    const double* sp = r.sp.data() + row;
    const double* sm = r.sm.data() + row;
    const double* ap = r.ap.data() + row;
    const double* am = r.am.data() + row;
    for (int b = 0; b < blk.count; ++b) {
      const double f = (blk.flip_pat[j] >> b & 1) ? -1.0 : 1.0;
      const double m = (blk.flip_mat[j] >> b & 1) ? -1.0 : 1.0;
      double* S = sums + static_cast<std::size_t>(b) * 4 * kTile;
      double* Q = S + kTile;
      double* SA = Q + kTile;
      double* QA = SA + kTile;
      for (int i = 0; i < w; ++i) {
        const double d = f * sp[i] + m * sm[i];
        S[i] += d;
        Q[i] += d * d;
        const double e = f * ap[i] + m * am[i];
        SA[i] += e;
        QA[i] += e * e;
      }
    }
  }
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
void count_block(const Rows& r, const Block& blk, const Observed& obs, Counts& out, signed char* tally,
                 std::vector<double>& sums) {
  const double n = r.sample;
  double maxlo[kMaxBlock], maxhi[kMaxBlock];
  for (int b = 0; b < blk.count; ++b) maxlo[b] = maxhi[b] = kBelowEveryStatistic;
  for (int p0 = 0; p0 < r.npoint; p0 += kTile) {
    const int p1 = std::min(r.npoint, p0 + kTile);
    tile_sums(r, blk, p0, p1, sums.data());
    for (int b = 0; b < blk.count; ++b) {
      const double* S = sums.data() + static_cast<std::size_t>(b) * 4 * kTile;
      for (int p = p0; p < p1; ++p) {
        const int i = p - p0;
        const double t = statistic(S[i], S[kTile + i], n);
        double lo = obs.two_sided ? std::fabs(t) : t, hi = lo;
        if (obs.bounds != nullptr && obs.bounds->approx[p]) {
          stat_interval(S[i], S[kTile + i], obs.bounds->es[p], obs.bounds->eq[p], n, lo, hi);
          if (obs.two_sided) size_interval(lo, hi);
        }
        const double a = std::fabs(statistic(S[2 * kTile + i], S[3 * kTile + i], n));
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

std::vector<double> sum_table() { return std::vector<double>(static_cast<std::size_t>(kMaxBlock) * 4 * kTile); }

Counts run_all(const Rows& r, const Observed& obs, Rand1State start, int permu) {
  const int size = block_size(permu);
  const int nblock = permu > 0 ? blocks_of(permu, size) : 0;
  Counts total(r.npoint);
  Progress progress("permutations", permu);
  std::atomic<int> done{0};
#pragma omp parallel
  {
    Counts mine(r.npoint);
    Block blk;
    signed char tally[kMaxBlock];
    std::vector<double> sums = sum_table();
#pragma omp for schedule(dynamic, 1)
    for (int i = 0; i < nblock; ++i) {
      blk.first = i * size;
      blk.count = std::min(size, permu - blk.first);
      draw_signs(blk, start, r.sample);
      count_block(r, blk, obs, mine, tally, sums);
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
Counts run_until(const Rows& r, const Observed& obs, Rand1State start, int permu, int adaptive, int& done) {
  const std::int64_t goal = 2 * static_cast<std::int64_t>(adaptive);  // in halves
  const int widest = kMaxBlock * 4 * max_threads();
  Counts total(r.npoint);
  Progress progress("permutations", permu);
  std::vector<double> sums = sum_table();
  done = 0;
  while (done < permu) {
    const int len = std::min(permu - done, std::clamp(done, kMaxBlock, widest));
    const int size = block_size(len);
    const int nblock = blocks_of(len, size);
    std::vector<Block> blocks(nblock);
    std::vector<Counts> counts(nblock, Counts(r.npoint));
    std::vector<signed char> tally(static_cast<std::size_t>(nblock) * kMaxBlock);
#pragma omp parallel
    {
      std::vector<double> mine = sum_table();
#pragma omp for schedule(dynamic, 1)
      for (int i = 0; i < nblock; ++i) {
        Block& blk = blocks[i];
        blk.first = done + i * size;
        blk.count = std::min(size, done + len - blk.first);
        draw_signs(blk, start, r.sample);
        count_block(r, blk, obs, counts[i], tally.data() + kMaxBlock * i, mine);
      }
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
          Counts part(r.npoint);
          count_block(r, blk, obs, part, tally.data() + kMaxBlock * i, sums);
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
                                             const PermutationOptions& options, DRow pvalue, MarkerPValues& own,
                                             const StatBounds* bounds, Undecided* undecided) {
  const int npoint = sharing.npoint, permu = qt::permu;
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
  const Rows rows(sharing, allele);
  const Rand1State start{RX, RY, RZ};
  PermutationOutcome out;
  Counts total = options.adaptive > 0 ? run_until(rows, obs, start, permu, options.adaptive, out.done)
                                      : run_all(rows, obs, start, permu);
  if (options.adaptive <= 0) out.done = permu;
  const Rand1State end = rand1_skip(start, 2LL * sharing.sample * std::max(out.done, 0));
  RX = end.x;
  RY = end.y;
  RZ = end.z;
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
