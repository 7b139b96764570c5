// Permutations run in blocks, in parallel.  Each block draws its own part
// of the fixed rand1 stream, from the states jumped ahead to its first draw,
// so the signs are those of one pass in order; a block keeps them as bits,
// one word per family and parent.  Every (point, permutation) statistic is
// still a sum over families in order, four points side by side in vector
// lanes.  Only whole counts leave a block (a larger statistic, a tie), and
// integer counts add up the same in any order; they are exact in a double,
// so (greater + ties / 2) / permu is the plain running sum of 1s and halves
// divided by permu.
#include "association/permutation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "association/lanes.h"
#include "association/rand1.h"
#include "support/progress.h"
#include "support/state.h"

namespace qt {

namespace {

using namespace lanes;

constexpr long long kSignBit = static_cast<long long>(0x8000000000000000ULL);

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
  explicit Counts(int npoint) : greater(npoint, 0), ties(npoint, 0) {}
};

// Permutations first .. first + count - 1 (0-based, count <= 64): bit b of
// flip_pat[j] / flip_mat[j] is set when permutation first + b negates family
// j's paternal / maternal component.
struct Block {
  int first = 0, count = 0;
  std::vector<std::uint64_t> flip_pat, flip_mat;
};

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

QT_KERNEL
void run_block(const Components& c, const Block& blk, const std::vector<double>& stat, double maxstat,
               Counts& out) {
  const int sample = c.sample, npoint = c.npoint;
  double maxperm[64];
  for (int b = 0; b < blk.count; ++b) maxperm[b] = -1000;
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
          const double ps = Q[i][l] < 1e-10 ? 0 : S[i][l] / std::sqrt(n * Q[i][l]);
          const int p = 4 * v + l;
          if (ps > stat[p])
            ++out.greater[p];
          else if (ps == stat[p])
            ++out.ties[p];
          if (ps > maxperm[b]) maxperm[b] = ps;
        }
      }
    }
  }
  for (int b = 0; b < blk.count; ++b) {
    if (maxperm[b] > maxstat)
      ++out.overall_greater;
    else if (maxperm[b] == maxstat)
      ++out.overall_ties;
  }
}

// Permutations per block: up to 64 (one bit word), fewer when that leaves
// too few blocks to share among the threads.  The results do not depend on it.
int block_size(int permu) {
  int threads = 1;
#ifdef _OPENMP
  threads = omp_get_max_threads();
#endif
  const int even = permu / (16 * threads) * 4;
  return std::clamp(even, 4, 64);
}

}  // namespace

double permutation_pvalues(const Components& c, const std::vector<double>& stat, double maxstat,
                           DRow pvalue) {
  const int sample = c.sample, npoint = c.npoint, permu = qt::permu;
  const Rand1State start{RX, RY, RZ};
  const int size = block_size(permu);
  const int nblock = permu > 0 ? (permu + size - 1) / size : 0;
  Counts total(npoint);
  Progress progress("permutations", permu);
  std::atomic<int> done{0};
#pragma omp parallel
  {
    Counts mine(npoint);
    Block blk;
#pragma omp for schedule(dynamic, 1)
    for (int i = 0; i < nblock; ++i) {
      blk.first = i * size;
      blk.count = std::min(size, permu - blk.first);
      draw_signs(blk, start, sample);
      run_block(c, blk, stat, maxstat, mine);
      const int d = done += blk.count;
      if (is_first_thread()) progress.update(d);  // the line is drawn by one thread only
    }
#pragma omp critical
    {
      for (int p = 0; p < npoint; ++p) {
        total.greater[p] += mine.greater[p];
        total.ties[p] += mine.ties[p];
      }
      total.overall_greater += mine.overall_greater;
      total.overall_ties += mine.overall_ties;
    }
  }
  const Rand1State end = rand1_skip(start, 2LL * sample * std::max(permu, 0));
  RX = end.x;
  RY = end.y;
  RZ = end.z;
  for (int p = 1; p <= npoint; ++p)
    pvalue[p] =
        (static_cast<double>(total.greater[p - 1]) + 0.5 * static_cast<double>(total.ties[p - 1])) / permu;
  return (static_cast<double>(total.overall_greater) + 0.5 * static_cast<double>(total.overall_ties)) / permu;
}

}  // namespace qt
