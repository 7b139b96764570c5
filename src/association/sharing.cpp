// Sharing scores without rescans.
//
// Why this gives the plain order's bits: a score is a function of the
// haplotype's alleles only, so each distinct haplotype is scored once, and
// L(h, g) of each distinct pair is computed once per point and reused for
// every family that carries g.  L is shared_extent's Hsim[1] + Hsim[2] with the same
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
// Layout: eight haplotypes form a tile, one vector lane each, and tiles run
// in parallel.  A tile walks the markers in chunks of kChunk.  Within a
// chunk each distinct reference haplotype's lengths at the chunk's points
// are computed at its first appearance in the family sequence (kept for
// later appearances only if it has any), and the families' partial sums are
// added to the tile's scores in family order.  The run starts are carried
// from chunk to chunk; the run ends at the chunk boundaries come from one
// backward pass per tile.
#include "association/sharing.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "association/lanes.h"
#include "support/progress.h"

namespace qt {

int interval_end(const MarkerMap& map, double x) {
  const CDRow mdist = map.mdist;
  if (x <= mdist[1]) return 1;
  for (int m = 2; m <= map.nmarker; ++m)
    if (mdist[m - 1] < x && x <= mdist[m]) return m;
  return 1;
}

namespace {

using namespace lanes;

constexpr int kLanes = 8;
constexpr int kChunk = 16;

// What every tile reads: the haplotypes, the reference sequence, the markers
// and the points.
struct Layout {
  int n = 0, D = 0, nchunk = 0;
  // Run ends are kept as 16-bit offsets from their chunk's first marker, or
  // as 32-bit markers on maps too long for that.
  bool wide = false;
  const int* alleles = nullptr;  // D x n: alleles at marker m at d * n + m - 1
  // Per position of the reference sequence (4 per family): its haplotype,
  // whether its lengths are computed there (its first appearance), and the
  // row that holds them: rows 0..3 for haplotypes that appear once (by
  // role), 4 + slot for those that appear again.
  std::vector<int> ref_hap, ref_row;
  std::vector<unsigned char> ref_compute;
  int nrows = 4;
  std::vector<double> md;  // md[m] = mdist[m], m = 1..n
  // Points by k0 (then by number): marker, point number, position.
  std::vector<int> pk, pp;
  std::vector<double> px;
  // A tile's walk: per chunk one pass over the families for every kChunk of
  // its points (points qb..qe-1), or one pass without points to carry the
  // run starts over it.  The last pass of a chunk carries them on; `regular`
  // when the chunk's points are one on each of its markers in turn.
  struct Pass {
    int chunk, qb, qe;
    bool last, regular;
  };
  std::vector<Pass> passes;

  int chunk_start(int c) const { return 1 + c * kChunk; }
  int chunk_end(int c) const { return std::min(n, (c + 1) * kChunk); }
  const int* haplotype(int d) const { return alleles + static_cast<std::size_t>(d) * n; }
};

// One thread's working tables, reused from tile to tile; every entry is a
// group of kLanes values, one per haplotype of the tile.
struct Scratch {
  std::vector<int> hl;       // [m]: the tile's alleles at marker m
  // [c][g]: last marker of the run from chunk c + 1's first marker (as an
  // offset from that marker unless the layout is wide).
  std::vector<unsigned short> seed;
  std::vector<int> wide_seed;
  std::vector<double> A;     // [g]: first position of the run at the current marker
  std::vector<double> rows;  // [row][point]: lengths L(tile, g) at the chunk's points
  std::vector<double> acc;   // [point]: the tile's scores

  explicit Scratch(const Layout& L)
      : hl(static_cast<std::size_t>(L.n + 2) * kLanes),
        seed(L.wide ? 0 : static_cast<std::size_t>(std::max(L.nchunk - 1, 0)) * L.D * kLanes),
        wide_seed(L.wide ? static_cast<std::size_t>(std::max(L.nchunk - 1, 0)) * L.D * kLanes : 0),
        A(static_cast<std::size_t>(L.D) * kLanes),
        rows(static_cast<std::size_t>(L.nrows) * kChunk * kLanes),
        acc(static_cast<std::size_t>(kChunk) * kLanes) {}

  __attribute__((always_inline)) v8s equal32_at(const int* g, int m) const {
    return load8(&hl[static_cast<std::size_t>(m) * kLanes]) == g[m - 1];
  }
  __attribute__((always_inline)) m8 equal_at(const int* g, int m) const { return widen(equal32_at(g, m)); }
};

// Run ends at every chunk's first marker s > 1 for reference g: the last
// marker of the run of equal alleles from s (meaningful where s is equal),
// from the right end down to the second chunk, in 32-bit lanes.
QT_LANES_INLINE void backward_seeds(const Layout& L, Scratch& s, int g) {
  const int n = L.n;
  const int* a = L.haplotype(g);
  v8s end = v8s{} + n;
  int m = n;
  for (int c = L.nchunk - 1; c >= 1; --c) {
    for (const int cs = L.chunk_start(c); m > cs;) {
      const v8s eq = s.equal32_at(a, m);
      --m;
      end = select(eq, end, v8s{} + m);
    }
    const std::size_t at = (static_cast<std::size_t>(c - 1) * L.D + g) * kLanes;
    if (L.wide)
      store8(&s.wide_seed[at], end);
    else
      store8(&s.seed[at], end - L.chunk_start(c));
  }
}

// Lengths L(tile, g) at the pass's points into out[q - qb], and, after the
// chunk's last pass, g's run start carried to the next chunk.
QT_LANES_INLINE void lengths(const Layout& L, Scratch& s, const Layout::Pass& pass, int g, double* out) {
  const int c = pass.chunk, n = L.n, cs = L.chunk_start(c), ce = L.chunk_end(c);
  const int top = ce < n ? ce + 1 : n;
  const int* a = L.haplotype(g);
  const double* md = L.md.data();
  m8 E[kChunk + 1];  // [m - cs]: equal alleles at marker m
  d8 B[kChunk + 1];  // [m - cs]: last position of the run from marker m
  for (int m = cs; m <= top; ++m) E[m - cs] = s.equal_at(a, m);
  if (ce < n) {
    const std::size_t at = (static_cast<std::size_t>(c) * L.D + g) * kLanes;
    int b[kLanes];
    for (int l = 0; l < kLanes; ++l) b[l] = L.wide ? s.wide_seed[at + l] : top + s.seed[at + l];
    B[top - cs] = {v4d{md[b[0]], md[b[1]], md[b[2]], md[b[3]]}, v4d{md[b[4]], md[b[5]], md[b[6]], md[b[7]]}};
  } else {
    B[top - cs] = splat8(md[n]);
  }
  for (int m = top - 1; m > cs; --m) B[m - cs] = select(E[m + 1 - cs], B[m + 1 - cs], splat8(md[m]));
  double* Ag = &s.A[static_cast<std::size_t>(g) * kLanes];
  d8 A = load8(Ag);
  const int np = pass.qe - pass.qb;
  const double* px = L.px.data() + pass.qb;
  if (pass.regular) {
    // Point i on marker cs + i; only the map's last marker has no right half.
    const int last = ce < n ? np : np - 1;
    for (int i = 0; i < last; ++i) {
      const d8 x = splat8(px[i]);
      store8(out + i * kLanes, keep(E[i], x - A) + keep(E[i + 1], B[i + 1] - x));
      A = select(E[i], A, splat8(md[cs + i + 1]));
    }
    if (last < np) store8(out + last * kLanes, keep(E[last], splat8(px[last]) - A) + splat8(0.0));
  } else {
    const int* pk = L.pk.data() + pass.qb;
    int q = 0;
    for (int m = cs; m <= ce; ++m) {
      for (; q < np && pk[q] == m; ++q) {
        const d8 x = splat8(px[q]);
        const d8 left = keep(E[m - cs], x - A);
        const d8 right = m < n ? keep(E[m + 1 - cs], B[m + 1 - cs] - x) : splat8(0.0);
        store8(out + q * kLanes, left + right);
      }
      if (m < n) A = select(E[m - cs], A, splat8(md[m + 1]));
    }
  }
  if (pass.last) store8(Ag, A);
}

// Carries g's run start over a chunk that holds no point.
QT_LANES_INLINE void advance(const Layout& L, Scratch& s, int c, int g) {
  const int n = L.n, cs = L.chunk_start(c), ce = L.chunk_end(c);
  const int* a = L.haplotype(g);
  double* Ag = &s.A[static_cast<std::size_t>(g) * kLanes];
  d8 A = load8(Ag);
  for (int m = cs; m <= ce && m < n; ++m) A = select(s.equal_at(a, m), A, splat8(L.md[m + 1]));
  store8(Ag, A);
}

QT_KERNEL
void score_tile(const Layout& L, Scratch& s, int h0, double* score) {
  const int n = L.n;
  for (int l = 0; l < kLanes; ++l) {
    const int* h = L.haplotype(std::min(h0 + l, L.D - 1));
    for (int m = 1; m <= n; ++m) s.hl[static_cast<std::size_t>(m) * kLanes + l] = h[m - 1];
  }
  for (int g = 0; g < L.D; ++g) {
    backward_seeds(L, s, g);
    store8(&s.A[static_cast<std::size_t>(g) * kLanes], splat8(L.md[1]));
  }
  const std::size_t row = static_cast<std::size_t>(kChunk) * kLanes;
  const int nrefpos = static_cast<int>(L.ref_hap.size());
  for (const Layout::Pass& pass : L.passes) {
    const int np = pass.qe - pass.qb;
    if (np == 0) {
      for (int g = 0; g < L.D; ++g) advance(L, s, pass.chunk, g);
      continue;
    }
    double* acc = s.acc.data();
    for (int q = 0; q < np; ++q) store8(acc + q * kLanes, splat8(0.0));
    for (int f = 0; f < nrefpos; f += 4) {
      const double* T[4];
      for (int r = 0; r < 4; ++r) {
        double* dst = &s.rows[L.ref_row[f + r] * row];
        if (L.ref_compute[f + r]) lengths(L, s, pass, L.ref_hap[f + r], dst);
        T[r] = dst;
      }
      for (int q = 0; q < np; ++q) {
        const int o = q * kLanes;
        const d8 part = ((load8(T[0] + o) + load8(T[1] + o)) + load8(T[2] + o)) + load8(T[3] + o);
        store8(acc + o, load8(acc + o) + part);
      }
    }
    for (int q = 0; q < np; ++q) {
      double* out = score + static_cast<std::size_t>(L.pp[pass.qb + q] - 1) * L.D;
      for (int l = 0; l < kLanes && h0 + l < L.D; ++l) out[h0 + l] = acc[q * kLanes + l];
    }
  }
}

Layout make_layout(const RoleHaplotypes& set, const std::vector<int>& points) {
  Layout L;
  const MarkerMap& map = set.map;
  L.n = map.nmarker;
  L.D = set.count;
  L.alleles = set.alleles.data();
  L.nchunk = (L.n + kChunk - 1) / kChunk;
  L.wide = L.n > 65535;
  L.md.assign(L.n + 1, 0.0);
  for (int m = 1; m <= L.n; ++m) L.md[m] = map.mdist[m];

  const int nrefpos = static_cast<int>(set.refs.size());
  std::vector<int> times(L.D, 0), slot(L.D, -1);
  for (int g : set.refs) ++times[g];
  L.ref_hap = set.refs;
  L.ref_row.resize(nrefpos);
  L.ref_compute.resize(nrefpos);
  for (int pos = 0; pos < nrefpos; ++pos) {
    const int g = set.refs[pos];
    L.ref_compute[pos] = times[g] == 1 || slot[g] < 0;
    if (times[g] > 1 && slot[g] < 0) slot[g] = L.nrows++;
    L.ref_row[pos] = times[g] == 1 ? pos % 4 : slot[g];
  }

  std::vector<int> order(points), k(map.npoint + 1);
  for (int p : points) k[p] = interval_end(map, map.loc1[p]);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return k[a] < k[b]; });
  std::vector<int> cbegin(L.nchunk + 1, 0);
  for (int p : order) {
    L.pk.push_back(k[p]);
    L.pp.push_back(p);
    L.px.push_back(map.loc1[p]);
    ++cbegin[(k[p] - 1) / kChunk + 1];
  }
  for (int c = 0; c < L.nchunk; ++c) {
    cbegin[c + 1] += cbegin[c];
    const int qb = cbegin[c], qe = cbegin[c + 1], cs = L.chunk_start(c);
    bool regular = qe - qb == L.chunk_end(c) - cs + 1;
    for (int q = qb; regular && q < qe; ++q) regular = L.pk[q] == cs + (q - qb);
    if (qb == qe) L.passes.push_back({c, qb, qe, true, false});
    for (int q = qb; q < qe; q += kChunk)
      L.passes.push_back({c, q, std::min(qe, q + kChunk), q + kChunk >= qe, regular});
  }
  return L;
}

}  // namespace

std::vector<double> sharing_scores(const RoleHaplotypes& set) {
  const int npoint = set.map.npoint;
  std::vector<double> score(static_cast<std::size_t>(npoint) * set.count, 0.0);
  std::vector<int> all(npoint);
  for (int p = 1; p <= npoint; ++p) all[p - 1] = p;
  sharing_scores_at(set, all, score);
  return score;
}

void sharing_scores_at(const RoleHaplotypes& set, const std::vector<int>& points, std::vector<double>& score) {
  if (set.count == 0 || points.empty()) return;
  const Layout L = make_layout(set, points);
  const int ntiles = (set.count + kLanes - 1) / kLanes;
  // Every tile covers all analysis points; the progress line counts the
  // distinct haplotypes whose scores are done (shown by the first thread).
  Progress progress("sharing scores: haplotypes", set.count);
  std::atomic<int> done{0};
#pragma omp parallel
  {
    Scratch s(L);
#pragma omp for schedule(dynamic, 1)
    for (int t = 0; t < ntiles; ++t) {
      score_tile(L, s, t * kLanes, score.data());
      const int d = ++done;
      if (is_first_thread()) progress.update(std::min<std::int64_t>(std::int64_t{d} * kLanes, set.count));
    }
  }
}

}  // namespace qt
