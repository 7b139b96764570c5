// Permutations run in blocks of kBlock, in parallel.  Each block draws its
// own part of the fixed rand1 stream, from the states jumped ahead to its
// first draw, so the signs are those of one pass in order.  Every (point,
// permutation) statistic is still a sum over families in order, four points
// side by side in vector lanes; only whole counts (1 for a larger statistic,
// and ties, counted twice a half) leave a block, and integer counts add up
// the same in any order.  The counts are exact in a double, so
// (greater + ties / 2) / permu is the plain order's running sum divided by
// permu.
#include "association/permutation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "association/lanes.h"
#include "association/rand1.h"
#include "support/state.h"

namespace qt {

namespace {

using namespace lanes;

constexpr int kBlock = 4;
constexpr long long kSignBit = static_cast<long long>(0x8000000000000000ULL);

struct Counts {
  std::vector<std::int64_t> greater, ties;  // per point
  std::int64_t overall_greater = 0, overall_ties = 0;
  explicit Counts(int npoint) : greater(npoint, 0), ties(npoint, 0) {}
};

struct Block {
  int first = 0, count = 0;     // permutations first .. first + count - 1 (0-based)
  std::vector<long long> sign;  // [perm][family][parent]: 0 or the sign bit
};

void draw_signs(Block& blk, Rand1State start) {
  Rand1State s = rand1_skip(start, 2LL * sample * blk.first);
  blk.sign.assign(static_cast<std::size_t>(kBlock) * sample * 2, 0);
  for (int b = 0; b < blk.count; ++b)
    for (int j = 0; j < sample; ++j)
      for (int parent = 0; parent < 2; ++parent)
        blk.sign[(static_cast<std::size_t>(b) * sample + j) * 2 + parent] = rand1_next(s) < 0.5 ? 0 : kSignBit;
}

__attribute__((target_clones("avx2", "default")))
void run_block(const Components& c, const Block& blk, const std::vector<double>& stat, double maxstat,
               Counts& out) {
  const int stride = c.stride;
  double maxperm[kBlock];
  for (int b = 0; b < kBlock; ++b) maxperm[b] = -1000;
  const double n = sample;
  for (int v = 0; v < stride; v += 4) {
    v4d S[kBlock] = {}, Q[kBlock] = {};
    const double* z = c.z.data() + v;
    const long long* sg = blk.sign.data();
    for (int j = 0; j < sample; ++j, z += 2 * stride) {
      const v4d zp = load(z), zm = load(z + stride);
      for (int b = 0; b < kBlock; ++b) {
        const long long* s = sg + (static_cast<std::size_t>(b) * sample + j) * 2;
        const v4d d = flip(zp, s[0]) + flip(zm, s[1]);
        S[b] += d;
        Q[b] += d * d;
      }
    }
    for (int b = 0; b < blk.count; ++b) {
      for (int l = 0; l < 4 && v + l < npoint; ++l) {
        const double ps = Q[b][l] < 1e-10 ? 0 : S[b][l] / std::sqrt(n * Q[b][l]);
        const int p = v + l;
        if (ps > stat[p])
          ++out.greater[p];
        else if (ps == stat[p])
          ++out.ties[p];
        if (ps > maxperm[b]) maxperm[b] = ps;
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

}  // namespace

double permutation_pvalues(const Components& c, const std::vector<double>& stat, double maxstat,
                           DRow pvalue) {
  const Rand1State start{RX, RY, RZ};
  const int nblock = (permu + kBlock - 1) / kBlock;
  Counts total(npoint);
#pragma omp parallel
  {
    Counts mine(npoint);
    Block blk;
#pragma omp for schedule(dynamic, 1)
    for (int i = 0; i < nblock; ++i) {
      blk.first = i * kBlock;
      blk.count = std::min(kBlock, permu - blk.first);
      draw_signs(blk, start);
      run_block(c, blk, stat, maxstat, mine);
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
    pvalue[p] = (static_cast<double>(total.greater[p - 1]) + 0.5 * static_cast<double>(total.ties[p - 1])) / permu;
  return (static_cast<double>(total.overall_greater) + 0.5 * static_cast<double>(total.overall_ties)) / permu;
}

}  // namespace qt
