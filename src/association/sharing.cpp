// Sharing scores without rescans.
//
// Why this gives the plain order's bits: a score is a function of the
// haplotype's alleles only, so each distinct haplotype is scored once, and
// L(h, g) of each distinct pair is computed once per point and reused for
// every family that carries g.  L is simi's Hsim[1] + Hsim[2] with the same
// operands: the left extent is x - mdist[a] for the first marker a of the
// run of equal alleles that ends at k0, the right extent mdist[b] - x for the
// last marker b of the run that begins at k0 + 1, each 0 (+0) when the run is
// empty.  The runs are followed incrementally (a from the left, b from the
// right) instead of being scanned again.  The additions are those of the
// plain order, one lane per haplotype: per family ((L1 + L2) + L3) + L4,
// then added to the score, which starts at +0.  The plain order's leading
// 0 + L1 is L1 because no length is -0 (left and right are never both -0: a
// -0 left needs x = -0, a -0 right needs x = +0).
//
// Layout: four haplotypes form a tile (one vector lane each); a tile walks
// the markers in chunks of kChunk, and within a chunk each distinct
// reference haplotype's lengths at the chunk's points are computed at its
// first appearance in the family sequence, kept only if it appears again.
// Run ends at the chunk boundaries come from one backward pass per tile.
#include "association/sharing.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "association/lanes.h"
#include "support/state.h"

namespace qt {

int interval_end(double x) {
  if (x <= mdist[1]) return 1;
  for (int m = 2; m <= nmarker; ++m)
    if (mdist[m - 1] < x && x <= mdist[m]) return m;
  return 1;
}

namespace {

using namespace lanes;

constexpr int kLanes = 4;
constexpr int kChunk = 8;

// What every tile reads: the reference sequence, the markers, the points.
struct Layout {
  int n = 0, D = 0, nref = 0, nchunk = 0;
  const int* alleles = nullptr;  // D x n, row d at d * n
  const int* refs = nullptr;
  int nrefpos = 0;  // 4 per reference family
  // Per position of the reference sequence: where its lengths live.
  enum Kind : unsigned char { once, first, again };
  std::vector<Kind> kind;
  std::vector<int> slot;  // cache slot of a haplotype that appears again
  int nslot = 0;
  std::vector<double> md;  // md[m] = mdist[m], m = 1..n
  // Points by k0 (then by number); chunk c holds cbegin[c] .. cbegin[c+1] - 1.
  std::vector<int> cbegin, pk, pp;
  std::vector<double> px;
  int maxpts = 0;

  int chunk_start(int c) const { return 1 + c * kChunk; }
  int chunk_end(int c) const { return std::min(n, (c + 1) * kChunk); }
};

// One thread's working tables, reused from tile to tile; every entry is a
// group of kLanes values, one per haplotype of the tile.
struct Scratch {
  std::vector<long long> hl;  // [m]: the tile's alleles at marker m
  std::vector<int> seed;      // [c][g]: last marker of the run from chunk c's end + 1
  std::vector<double> A;      // [g]: first position of the run at the current marker
  std::vector<double> cache;  // [slot][point]: lengths of haplotypes that appear again
  std::vector<double> local;  // [role][point]: lengths of haplotypes that appear once
  std::vector<double> acc;    // [point]: the tile's scores

  explicit Scratch(const Layout& L)
      : hl(static_cast<std::size_t>(L.n + 2) * kLanes),
        seed(static_cast<std::size_t>(std::max(L.nchunk - 1, 0)) * L.nref * kLanes),
        A(static_cast<std::size_t>(L.nref) * kLanes),
        cache(static_cast<std::size_t>(L.nslot) * L.maxpts * kLanes),
        local(static_cast<std::size_t>(4) * L.maxpts * kLanes),
        acc(static_cast<std::size_t>(L.maxpts) * kLanes) {}

  v4i alleles_at(int m) const { return load(&hl[static_cast<std::size_t>(m) * kLanes]); }
};

QT_LANES_INLINE v4i equal_at(const Scratch& s, const int* a, int m) {
  return s.alleles_at(m) == splat(static_cast<long long>(a[m - 1]));
}

// Run ends at every chunk's first marker s > 1 for reference g: the last
// marker of the run of equal alleles from s (meaningful where s is equal).
QT_LANES_INLINE void backward_seeds(const Layout& L, Scratch& s, int g) {
  const int n = L.n;
  const int* a = L.alleles + static_cast<std::size_t>(g) * n;
  v4i end = splat(static_cast<long long>(n));
  for (int m = n; m >= 1; --m) {
    if (m < n) end = select(equal_at(s, a, m + 1), end, splat(static_cast<long long>(m)));
    if (m > 1 && (m - 1) % kChunk == 0) {
      int* out = &s.seed[(static_cast<std::size_t>((m - 1) / kChunk - 1) * L.nref + g) * kLanes];
      for (int l = 0; l < kLanes; ++l) out[l] = static_cast<int>(end[l]);
    }
  }
}

// Lengths L(tile, g) at chunk c's points into out[q], and g's run start
// carried to the next chunk.
QT_LANES_INLINE void lengths(const Layout& L, Scratch& s, int c, int g, double* out) {
  const int n = L.n, cs = L.chunk_start(c), ce = L.chunk_end(c);
  const int top = ce < n ? ce + 1 : n;
  const int* a = L.alleles + static_cast<std::size_t>(g) * n;
  v4i E[kChunk + 2];  // [m - cs]: equal alleles at marker m
  v4d B[kChunk + 2];  // [m - cs]: last position of the run from marker m
  for (int m = cs; m <= top; ++m) E[m - cs] = equal_at(s, a, m);
  if (ce < n) {
    const int* sd = &s.seed[(static_cast<std::size_t>(c) * L.nref + g) * kLanes];
    B[top - cs] = v4d{L.md[sd[0]], L.md[sd[1]], L.md[sd[2]], L.md[sd[3]]};
  } else {
    B[top - cs] = splat(L.md[n]);
  }
  for (int m = top - 1; m > cs; --m) B[m - cs] = select(E[m + 1 - cs], B[m + 1 - cs], splat(L.md[m]));
  double* Ag = &s.A[static_cast<std::size_t>(g) * kLanes];
  v4d A = load(Ag);
  int q = L.cbegin[c];
  const int q0 = q, qend = L.cbegin[c + 1];
  for (int m = cs; m <= ce; ++m) {
    const v4i eq = E[m - cs];
    for (; q < qend && L.pk[q] == m; ++q) {
      const v4d x = splat(L.px[q]);
      const v4d left = keep(eq, x - A);
      const v4d right = m < n ? keep(E[m + 1 - cs], B[m + 1 - cs] - x) : splat(0.0);
      store(out + static_cast<std::size_t>(q - q0) * kLanes, left + right);
    }
    if (m < n) A = select(eq, A, splat(L.md[m + 1]));
  }
  store(Ag, A);
}

// Carries g's run start over a chunk that holds no point.
QT_LANES_INLINE void advance(const Layout& L, Scratch& s, int c, int g) {
  const int n = L.n, cs = L.chunk_start(c), ce = L.chunk_end(c);
  const int* a = L.alleles + static_cast<std::size_t>(g) * n;
  double* Ag = &s.A[static_cast<std::size_t>(g) * kLanes];
  v4d A = load(Ag);
  for (int m = cs; m <= ce && m < n; ++m) A = select(equal_at(s, a, m), A, splat(L.md[m + 1]));
  store(Ag, A);
}

__attribute__((target_clones("avx2", "default")))
void score_tile(const Layout& L, Scratch& s, int h0, double* score) {
  const int n = L.n;
  for (int l = 0; l < kLanes; ++l) {
    const int* h = L.alleles + static_cast<std::size_t>(std::min(h0 + l, L.D - 1)) * n;
    for (int m = 1; m <= n; ++m) s.hl[static_cast<std::size_t>(m) * kLanes + l] = h[m - 1];
  }
  for (int g = 0; g < L.nref; ++g) {
    backward_seeds(L, s, g);
    store(&s.A[static_cast<std::size_t>(g) * kLanes], splat(L.md[1]));
  }
  const std::size_t mp = static_cast<std::size_t>(L.maxpts) * kLanes;
  for (int c = 0; c < L.nchunk; ++c) {
    const int np = L.cbegin[c + 1] - L.cbegin[c];
    if (np == 0) {
      for (int g = 0; g < L.nref; ++g) advance(L, s, c, g);
      continue;
    }
    double* acc = s.acc.data();
    for (int q = 0; q < np; ++q) store(acc + q * kLanes, splat(0.0));
    for (int f = 0; f < L.nrefpos; f += 4) {
      const double* T[4];
      for (int r = 0; r < 4; ++r) {
        const int pos = f + r;
        double* dst = L.kind[pos] == Layout::once ? &s.local[r * mp] : &s.cache[L.slot[pos] * mp];
        if (L.kind[pos] != Layout::again) lengths(L, s, c, L.refs[pos], dst);
        T[r] = dst;
      }
      for (int q = 0; q < np; ++q) {
        const int o = q * kLanes;
        const v4d part = ((load(T[0] + o) + load(T[1] + o)) + load(T[2] + o)) + load(T[3] + o);
        store(acc + o, load(acc + o) + part);
      }
    }
    for (int q = 0; q < np; ++q) {
      double* row = score + static_cast<std::size_t>(L.pp[L.cbegin[c] + q] - 1) * L.D;
      for (int l = 0; l < kLanes && h0 + l < L.D; ++l) row[h0 + l] = acc[q * kLanes + l];
    }
  }
}

Layout make_layout(const RoleHaplotypes& set) {
  Layout L;
  L.n = nmarker;
  L.D = set.count;
  L.nref = set.nref;
  L.alleles = set.alleles.data();
  L.refs = set.refs.data();
  L.nrefpos = static_cast<int>(set.refs.size());
  L.nchunk = (L.n + kChunk - 1) / kChunk;
  L.md.assign(L.n + 1, 0.0);
  for (int m = 1; m <= L.n; ++m) L.md[m] = mdist[m];

  std::vector<int> times(L.nref, 0), slot_of(L.nref, -1);
  for (int g : set.refs) ++times[g];
  L.kind.resize(L.nrefpos);
  L.slot.assign(L.nrefpos, -1);
  for (int pos = 0; pos < L.nrefpos; ++pos) {
    const int g = set.refs[pos];
    if (times[g] == 1) {
      L.kind[pos] = Layout::once;
    } else {
      L.kind[pos] = slot_of[g] < 0 ? Layout::first : Layout::again;
      if (slot_of[g] < 0) slot_of[g] = L.nslot++;
      L.slot[pos] = slot_of[g];
    }
  }

  std::vector<int> order(npoint);
  std::vector<int> k(npoint + 1);
  for (int p = 1; p <= npoint; ++p) {
    order[p - 1] = p;
    k[p] = interval_end(loc1[p]);
  }
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return k[a] < k[b]; });
  L.cbegin.assign(L.nchunk + 1, 0);
  for (int p : order) {
    L.pk.push_back(k[p]);
    L.pp.push_back(p);
    L.px.push_back(loc1[p]);
    ++L.cbegin[(k[p] - 1) / kChunk + 1];
  }
  for (int c = 0; c < L.nchunk; ++c) {
    L.maxpts = std::max(L.maxpts, L.cbegin[c + 1]);
    L.cbegin[c + 1] += L.cbegin[c];
  }
  return L;
}

}  // namespace

std::vector<double> sharing_scores(const RoleHaplotypes& set) {
  std::vector<double> score(static_cast<std::size_t>(npoint) * set.count, 0.0);
  if (set.count == 0 || npoint == 0) return score;
  const Layout L = make_layout(set);
  const int ntiles = (set.count + kLanes - 1) / kLanes;
#pragma omp parallel
  {
    Scratch s(L);
#pragma omp for schedule(dynamic, 1)
    for (int t = 0; t < ntiles; ++t) score_tile(L, s, t * kLanes, score.data());
  }
  return score;
}

}  // namespace qt
