// Rare-haplotype merging (the method's mergehap), searching only the common
// haplotypes.
#include "phase/merge_rare.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "haplotype/haptable.h"
#include "phase/ranked_placement.h"
#include "support/fail.h"
#include "support/frozen_messages.h"
#include "support/streams.h"
#include "support/sorting.h"

namespace qt {
namespace {

// Below this many haplotypes the sort's pending ranges always fit its stack,
// so the distance rankings skipped here could never have printed its
// overflow message.
constexpr int kQuietSortSize = 1 << 25;
constexpr int kChunk = 16;  // markers summed between checks of the bound

using Byte = std::uint8_t;

// Haplotypes as rows of one byte per allele code, when every code fits.
bool codes_fit_bytes(const HapTable& t, int M) {
  for (int h = 1; h <= t.N; ++h)
    for (int m = 1; m <= M; ++m)
      if (t.alleles[h][m] < 0 || t.alleles[h][m] > 255) return false;
  return true;
}

// Byte rows are padded with zeros to whole chunks; the padding adds nothing.
int padded(int M) { return (M + kChunk - 1) / kChunk * kChunk; }

void pack(AlleleRow x, int M, Byte* out) {
  for (int m = 1; m <= M; ++m) out[m - 1] = static_cast<Byte>(x[m]);
  for (int m = M; m < padded(M); ++m) out[m] = 0;
}

// Sum of |a[k] - b[k]| over one chunk.
int chunk_distance(const Byte* a, const Byte* b) {
#if defined(__SSE2__)
  const __m128i sad = _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
  return _mm_cvtsi128_si32(sad) + _mm_extract_epi16(sad, 4);
#else
  int s = 0;
  for (int k = 0; k < kChunk; ++k) s += std::abs(a[k] - b[k]);
  return s;
#endif
}

// allele_distance of two padded byte rows of P bytes, or some sum above bound once
// it exceeds bound.
int bounded_distance(const Byte* a, const Byte* b, int P, int bound) {
  int d = 0;
  for (int m = 0; m < P && d <= bound; m += kChunk) d += chunk_distance(a + m, b + m);
  return d;
}

// The common haplotypes, the only possible targets, with their alleles as
// byte rows.  A target leaves only if a negative frequency added to it took
// it below the cut-off.
class Candidates {
 public:
  Candidates(const HapTable& t, int M, double alpha) : width_(padded(M)) {
    for (int g = 1; g <= t.N; ++g) {
      if (!(t.freq[g] >= alpha)) continue;
      number_.push_back(g);
      rows_.resize(rows_.size() + static_cast<std::size_t>(width_));
      pack(t.alleles[g], M, rows_.data() + rows_.size() - static_cast<std::size_t>(width_));
    }
  }
  int size() const { return static_cast<int>(number_.size()); }
  int number(int c) const { return number_[static_cast<std::size_t>(c)]; }
  const Byte* row(int c) const { return rows_.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(width_); }
  void remove(int g) {
    const auto it = std::find(number_.begin(), number_.end(), g);
    const auto c = static_cast<std::size_t>(it - number_.begin()), last = number_.size() - 1;
    const auto w = static_cast<std::size_t>(width_);
    std::copy_n(rows_.begin() + static_cast<std::ptrdiff_t>(last * w), w, rows_.begin() + static_cast<std::ptrdiff_t>(c * w));
    number_[c] = number_[last];
    number_.pop_back();
    rows_.resize(last * w);
  }

 private:
  int width_;
  std::vector<int> number_;
  std::vector<Byte> rows_;
};

// The nearest common haplotypes of a rare one, as far as distances and the
// current frequencies tell them apart.
struct Nearest {
  int target = 0;    // the most frequent common haplotype at the smallest distance
  int distance = 0;  // that distance
  int tied = 0;      // common haplotypes there with the target's frequency
};

Nearest nearest_common(const Candidates& c, const Byte* h, CDRow v, int P) {
  Nearest n;
  int bound = kMaxMergeDistance;
  for (int k = 0; k < c.size(); ++k) {
    const int d = bounded_distance(h, c.row(k), P, bound);
    if (d > bound) continue;
    const int g = c.number(k);
    if (n.target == 0 || d < n.distance) {
      n = {g, d, 1};
      bound = d;
    } else if (v[g] > v[n.target]) {
      n.target = g;
      n.tied = 1;
    } else if (v[g] == v[n.target]) {
      ++n.tied;
    }
  }
  return n;
}

// The common haplotypes nearest to a rare one as the candidates stand before
// any merge: distances do not change as frequencies grow, so these are found
// for every rare haplotype at once, in parallel.
struct Closest {
  static constexpr int kKept = 4;
  int distance = 0;
  int count = 0;  // common haplotypes at that distance; 0: none within the limit
  std::array<int, kKept> number{};  // the first of them, in the candidates' order
};

Closest closest_common(const Candidates& c, const Byte* h, int P) {
  Closest n;
  int bound = kMaxMergeDistance;
  for (int k = 0; k < c.size(); ++k) {
    const int d = bounded_distance(h, c.row(k), P, bound);
    if (d > bound) continue;
    if (n.count == 0 || d < n.distance) {
      n.distance = d;
      n.count = 0;
      bound = d;
    }
    if (n.count < Closest::kKept) n.number[static_cast<std::size_t>(n.count)] = c.number(k);
    ++n.count;
  }
  return n;
}

// nearest_common of the unchanged candidates, from what closest_common kept
// of them: the current frequencies decide between those at the distance.
Nearest nearest_of(const Closest& c, CDRow v) {
  Nearest n;
  if (c.count == 0) return n;
  n = {c.number[0], c.distance, 1};
  for (int k = 1; k < c.count; ++k) {
    const int g = c.number[static_cast<std::size_t>(k)];
    if (v[g] > v[n.target]) {
      n.target = g;
      n.tied = 1;
    } else if (v[g] == v[n.target]) {
      ++n.tied;
    }
  }
  return n;
}

// closest_common of the rare haplotypes order[1..R], [k - 1] for order[k].
std::vector<Closest> closest_to_all(const HapTable& t, const Candidates& c, CIRow order, int R, int M) {
  std::vector<Closest> out(static_cast<std::size_t>(R));
  const auto work = static_cast<long long>(R) * c.size();
#pragma omp parallel if (work >= (1 << 16))
  {
    std::vector<Byte> row(static_cast<std::size_t>(padded(M)));
#pragma omp for schedule(dynamic, 32)
    for (int k = 1; k <= R; ++k) {
      pack(t.alleles[order[k]], M, row.data());
      out[static_cast<std::size_t>(k - 1)] = closest_common(c, row.data(), padded(M));
    }
  }
  return out;
}

// The distance ranking of all haplotypes from one rare haplotype, settled
// only as far as the scan of the step-by-step merging reads it: through the
// distances up to kMaxMergeDistance.  Built when first needed.
class Ranking {
 public:
  Ranking(const HapTable& t, int M)
      : N_(t.N), width_(padded(M)), rows_(static_cast<std::size_t>(t.N) * static_cast<std::size_t>(padded(M))),
        dist_(ivector(1, t.N)), near_(ivector(1, t.N)) {
    for (int g = 1; g <= N_; ++g) pack(t.alleles[g], M, row(g));
  }
  int target(int h, CDRow v, double alpha) {
    for (int g = 1; g <= N_; ++g) dist_[g] = bounded_distance(row(h), row(g), width_, std::numeric_limits<int>::max());
    iQuickindex_through(dist_, near_, N_, kMaxMergeDistance);
    return scan_ranking(v, dist_, near_, N_, alpha);
  }

 private:
  Byte* row(int g) { return rows_.data() + static_cast<std::size_t>(g - 1) * static_cast<std::size_t>(width_); }
  int N_, width_;
  std::vector<Byte> rows_;
  IVector dist_, near_;
};

// Families apart from this many on: each touches only its own row.
constexpr int kParallelFamilies = 256;

// Recodes every configuration through map, then drops each configuration
// equal, position by position, to an earlier one of its family.
void recode_configurations(CfgTable& c, CIRow map) {
  const int families = c.families();
#pragma omp parallel for schedule(dynamic, 64) if (families >= kParallelFamilies)
  for (int i = 1; i <= families; ++i) {
    c.recode(i, map);
    for (int j = 2; j <= c.n[i];) {
      bool repeated = false;
      for (int k = 1; k < j && !repeated; ++k) repeated = c.same(i, j, k);
      if (repeated)
        c.erase(i, j);
      else
        ++j;
    }
  }
}

// Removes the merged haplotypes (merged[1..K], ascending): the others keep
// their order and are renumbered 1..N-K, in the configurations as well.
void compact(HapTable& t, CIRow merged, int K) {
  IVector renumber = ivector(1, t.N);
  int s = 0;  // merged haplotypes numbered below h
  for (int h = 1; h <= t.N; ++h) {
    if (s < K && merged[s + 1] == h) {
      ++s;
      renumber[h] = 0;
      continue;
    }
    renumber[h] = h - s;
    t.freq[h - s] = t.freq[h];
    t.alleles.assign_row(h - s, h);
  }
  const int families = t.cfg.families();
#pragma omp parallel for schedule(static) if (families >= kParallelFamilies)
  for (int i = 1; i <= families; ++i) t.cfg.recode(i, renumber);
  t.N -= K;
}

}  // namespace

// Only common haplotypes are searched, and rare ones never become common:
// they gain no frequency, as only common ones receive.  The distance ranking
// of all haplotypes decides only between common haplotypes of equal
// frequency at the smallest distance (its order of equal keys), or when a
// common haplotype lies at distance 0 (the ranking's first place is passed
// over); there the ranking is made and scanned as the step-by-step merging
// does.
Merges place_rare(HapTable& t, int M, double alpha) {
  const int N = t.N;
  if (N >= kQuietSortSize || !codes_fit_bytes(t, M)) return ranked_place_rare(t, M, alpha);
  DVector& v = t.freq;
  Merges m{ivector(1, N), ivector(1, N), 0, 0};
  IVector order = ivector(1, N);
  Quickindex(v, order, N);
  for (int h = 1; h <= N; ++h) m.map[h] = h;
  while (m.R < N && v[order[m.R + 1]] < alpha) ++m.R;
  if (m.R >= N) return m;  // no common haplotype to merge into
  Candidates common(t, M, alpha);
  const std::vector<Closest> closest =
      common.size() > 0 ? closest_to_all(t, common, order, m.R, M) : std::vector<Closest>();
  bool intact = true;  // no candidate has left: closest still holds
  std::vector<Byte> row(static_cast<std::size_t>(padded(M)));
  std::unique_ptr<Ranking> ranking;
  for (int k = 1; k <= m.R && common.size() > 0; ++k) {
    const int h = order[k];
    const Closest& c = closest[static_cast<std::size_t>(k - 1)];
    Nearest n;
    if (intact && c.count <= Closest::kKept) {
      n = nearest_of(c, v);
    } else {
      pack(t.alleles[h], M, row.data());
      n = nearest_common(common, row.data(), v, padded(M));
    }
    int target = n.target;
    if (target != 0 && (n.tied > 1 || n.distance == 0)) {
      if (!ranking) ranking = std::make_unique<Ranking>(t, M);
      target = ranking->target(h, v, alpha);
    }
    if (target == 0) continue;  // no common haplotype close enough: h stays
    m.merged[++m.K] = h;
    m.map[h] = target;
    v[target] += v[h];
    if (!(v[target] >= alpha)) {
      common.remove(target);
      intact = false;
    }
  }
  return m;
}

HapTable merge_rare(HapTable t, int M, double alpha) {
  Merges m = place_rare(t, M, alpha);
  // With every haplotype rare nothing has merged and the run ends here.
  if (m.R >= t.N) {
    print_message(frozen::no_common_haplotype(alpha));
    end_run(1);
  }
  recode_configurations(t.cfg, m.map);
  iQuicksort(m.merged, m.K);
  compact(t, m.merged, m.K);
  return t;
}

}  // namespace qt
