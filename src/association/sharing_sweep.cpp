// The sweeps keep the haplotypes in positional prefix order: at step s they
// are sorted by their alleles read from the step's marker back to the sweep's
// first one, and div[i] is the first step of the run of equal alleles that
// haplotypes ord[i - 1] and ord[i] share up to step s (s + 1 when they differ
// at s).  The run two haplotypes share is then the one starting at the
// largest div between them, so for every haplotype the sum over all others
// of a function of that start follows from running maxima of div, kept on a
// stack, in two passes over the order.
//
// The left sweep runs from marker 1 to marker n: at marker k0 the run ending
// there starts at marker a, and the left extent is x - mdist[a].  The right
// sweep is the same sweep over the markers from n down to 1 with positions
// and x negated: the right extent mdist[b] - x is (-x) - (-mdist[b]).  The
// right sweep leaves its sums in the score table, rounded to a double (exact
// below 2^53 grid units); the left sweep adds its own exactly and rounds
// once.
//
// The sweeps run in stretches of steps, in parallel: a first pass in each
// direction only orders the haplotypes and keeps the order and divergences
// at the start of every stretch; then each stretch starts from its own.
// The sums are exact integers, so the scores do not depend on the threads.
//
// Error bound where the step-by-step sums round: every extent passes through
// at most F + 4 roundings on its way into a score (its subtraction, the
// shared length, three within the family, one per later family of the F
// reference families), so that score is within gamma(F + 5) times the sum of
// the extents' magnitudes of the exact one; that sum is the score itself
// when no extent is negative, and the slack bounds twice the negative ones.
// The swept score is within 3u of the same sum.
#include "association/sharing_sweep.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>

#include "association/sharing.h"

namespace qt {

namespace {

__extension__ typedef __int128 i128;

constexpr double kUnit = 0x1p-53;  // unit roundoff of a double
constexpr i128 kExact = i128{1} << 53;

i128 magnitude(i128 v) { return v < 0 ? -v : v; }

// The positions and points as integers in units of the grid 2^exponent, the
// largest power of two of which all of them are multiples.
struct Grid {
  int exponent = 0;
  std::vector<i128> pos;  // pos[m], m = 1..n
  std::vector<i128> x;    // x[p], p = 1..npoint
};

bool make_grid(const MarkerMap& map, int n, std::int64_t weight, Grid& g) {
  const CDRow mdist = map.mdist, loc1 = map.loc1;
  const int npoint = map.npoint;
  int low = INT_MAX, high = INT_MIN;
  const auto see = [&](double v) {
    if (!std::isfinite(v) || (v == 0 && std::signbit(v))) return false;
    if (v == 0) return true;
    int e = 0;
    const double m = std::frexp(std::fabs(v), &e);  // |v| = m 2^e, 1/2 <= m < 1
    const auto digits = static_cast<std::uint64_t>(std::ldexp(m, 53));
    low = std::min(low, e - 53 + std::countr_zero(digits));
    high = std::max(high, e);
    return true;
  };
  for (int m = 1; m <= n; ++m)
    if (!see(mdist[m])) return false;
  for (int p = 1; p <= npoint; ++p)
    if (!see(loc1[p])) return false;
  if (low == INT_MAX) low = high = 0;
  // Lengths are below 2^(high - low + 1) grid units; sums of `weight` of
  // them, and products of a count with a position, must fit with room.
  const int wbits = std::bit_width(static_cast<std::uint64_t>(weight));
  if (high - low + wbits + 4 > 120 || low < -1000 || high > 900) return false;
  g.exponent = low;
  g.pos.assign(n + 1, 0);
  g.x.assign(npoint + 1, 0);
  for (int m = 1; m <= n; ++m) g.pos[m] = static_cast<i128>(std::ldexp(mdist[m], -low));
  for (int p = 1; p <= npoint; ++p) g.x[p] = static_cast<i128>(std::ldexp(loc1[p], -low));
  return true;
}

// Alleles as small codes 0..ncode-1 per marker, marker by marker.
struct Codes {
  int D = 0;
  std::vector<std::uint16_t> code;  // code[(m - 1) * D + d]
  std::vector<int> ncode;           // ncode[m - 1]
};

bool make_codes(const RoleHaplotypes& set, Codes& c) {
  const int n = set.nmark, D = set.count;
  c.D = D;
  c.code.resize(static_cast<std::size_t>(n) * D);
  c.ncode.resize(n);
  std::vector<int> seen;
  for (int m = 1; m <= n; ++m) {
    seen.clear();
    std::uint16_t* row = c.code.data() + static_cast<std::size_t>(m - 1) * D;
    for (int d = 0; d < D; ++d) {
      const int a = set.haplotype(d)[m - 1];
      std::size_t i = 0;
      while (i < seen.size() && seen[i] != a) ++i;
      if (i == seen.size()) {
        if (seen.size() == 65535) return false;
        seen.push_back(a);
      }
      row[d] = static_cast<std::uint16_t>(i);
    }
    c.ncode[m - 1] = static_cast<int>(seen.size());
  }
  return true;
}

// The order and the divergences before a step.
struct SweepState {
  std::vector<int> ord, div;
};

class Sweep {
 public:
  // Steps s = 1..n visit marker s, or marker n + 1 - s when reversed, whose
  // position is pos[s] (negated when reversed).
  Sweep(const Codes& codes, const Grid& grid, const std::vector<std::int64_t>& weight, bool reversed)
      : codes_(codes), weight_(weight), n_(static_cast<int>(codes.ncode.size())), D_(codes.D),
        reversed_(reversed), pos_(n_ + 1, 0), ord_(D_), div_(D_, 1), nord_(D_), ndiv_(D_), wp_(D_ + 1),
        rc_(D_), lc_(D_), rp_(D_), lp_(D_), stack_(D_ + 1), count(D_), sum(D_) {
    for (int s = 1; s <= n_; ++s) pos_[s] = reversed ? -grid.pos[marker(s)] : grid.pos[s];
    for (int d = 0; d < D_; ++d) ord_[d] = d;
  }

  int marker(int s) const { return reversed_ ? n_ + 1 - s : s; }

  void save(SweepState& to) const {
    to.ord = ord_;
    to.div = div_;
  }
  void load(const SweepState& from) {
    ord_ = from.ord;
    div_ = from.div;
  }

  // Brings the order and the divergences to step s (after step s - 1).
  void step(int s) {
    const std::uint16_t* c = codes_.code.data() + static_cast<std::size_t>(marker(s) - 1) * D_;
    const int A = codes_.ncode[marker(s) - 1];
    start_.assign(A + 1, 0);
    for (int d = 0; d < D_; ++d) ++start_[c[d] + 1];
    for (int a = 0; a < A; ++a) start_[a + 1] += start_[a];
    run_.assign(A, s + 1);
    for (int i = 0; i < D_; ++i) {
      if (i > 0) {
        const int v = div_[i];
        for (int a = 0; a < A; ++a) run_[a] = std::max(run_[a], v);
      }
      const int h = ord_[i], a = c[h], at = start_[a]++;
      nord_[at] = h;
      ndiv_[at] = run_[a];
      run_[a] = 0;
    }
    ord_.swap(nord_);
    div_.swap(ndiv_);
  }

  // After step s: count[d] = the weight of the references sharing a run
  // with d up to step s, sum[d] = their weights times the runs' first
  // positions, added up.
  void sums(int s) {
    const int D = D_;
    const int* div = div_.data();
    int* stack = stack_.data();
    wp_[0] = 0;
    for (int i = 0; i < D; ++i) wp_[i + 1] = wp_[i] + weight_[ord_[i]];
    // Pairs with a later haplotype in the order: the run with j > i starts at
    // the largest div[i + 1..j]; t is the first index past i + 1 whose div
    // is at least div[i + 1], and from t on the later pairs of i are those
    // of t - 1.
    rc_[D - 1] = 0;
    rp_[D - 1] = 0;
    int top = 0;
    for (int i = D - 2; i >= 0; --i) {
      const int v = div[i + 1];
      while (top > 0 && div[stack[top - 1]] < v) --top;
      const int t = top > 0 ? stack[top - 1] : D;
      stack[top++] = i + 1;
      if (v <= s) {
        const std::int64_t w = wp_[t] - wp_[i + 1];
        rc_[i] = w + rc_[t - 1];
        rp_[i] = w * pos_[v] + rp_[t - 1];
      } else {
        rc_[i] = 0;
        rp_[i] = 0;
      }
    }
    // Pairs with an earlier haplotype, the mirror image; then d itself,
    // whose run with itself starts at the first step.
    top = 0;
    for (int i = 0; i < D; ++i) {
      std::int64_t c = 0;
      i128 p = 0;
      if (i > 0) {
        const int v = div[i];
        while (top > 0 && div[stack[top - 1]] < v) --top;
        const int t = top > 0 ? stack[top - 1] : 0;
        stack[top++] = i;
        if (v <= s) {
          const std::int64_t w = wp_[i] - wp_[t];
          c = w + lc_[t];
          p = w * pos_[v] + lp_[t];
        }
      }
      lc_[i] = c;
      lp_[i] = p;
      const int d = ord_[i];
      count[d] = weight_[d] + rc_[i] + c;
      sum[d] = weight_[d] * pos_[1] + rp_[i] + p;
    }
  }

 private:
  const Codes& codes_;
  const std::vector<std::int64_t>& weight_;
  const int n_, D_;
  const bool reversed_;
  std::vector<i128> pos_;
  std::vector<int> ord_, div_, nord_, ndiv_, start_, run_;
  std::vector<std::int64_t> wp_, rc_, lc_;
  std::vector<i128> rp_, lp_;
  std::vector<int> stack_;

 public:
  std::vector<std::int64_t> count;
  std::vector<i128> sum;
};

double gamma(double k) { return k * kUnit / (1 - k * kUnit); }

// Steps per stretch: at least 16, and at most 64 stretches, which bounds the
// saved states at 64 orders of the haplotypes per direction.
int stretch_length(int n) { return std::max(16, (n + 63) / 64); }

// The states before the first step of every stretch.
std::vector<SweepState> stretch_starts(const Codes& codes, const Grid& grid,
                                       const std::vector<std::int64_t>& weight, bool reversed) {
  const int n = static_cast<int>(codes.ncode.size()), len = stretch_length(n);
  std::vector<SweepState> starts((n + len - 1) / len);
  Sweep sweep(codes, grid, weight, reversed);
  for (std::size_t c = 0; c < starts.size(); ++c) {
    sweep.save(starts[c]);
    if (c + 1 < starts.size())
      for (int s = static_cast<int>(c) * len + 1; s <= (static_cast<int>(c) + 1) * len; ++s) sweep.step(s);
  }
  return starts;
}

// Every stretch from its saved start, in parallel, calling visit(sweep, s)
// after each step s.  A thread makes its sweep's tables when it takes its
// first stretch.
template <class Visit>
void sweep_stretches(const Codes& codes, const Grid& grid, const std::vector<std::int64_t>& weight, bool reversed,
                     const std::vector<SweepState>& starts, Visit visit) {
  const int n = static_cast<int>(codes.ncode.size()), len = stretch_length(n);
  const int nstretch = static_cast<int>(starts.size());
#pragma omp parallel
  {
    std::optional<Sweep> sweep;
#pragma omp for schedule(dynamic, 1)
    for (int c = 0; c < nstretch; ++c) {
      if (!sweep) sweep.emplace(codes, grid, weight, reversed);
      sweep->load(starts[c]);
      for (int s = c * len + 1; s <= std::min(n, (c + 1) * len); ++s) {
        sweep->step(s);
        visit(*sweep, s);
      }
    }
  }
}

}  // namespace

SweptScores swept_scores(const RoleHaplotypes& set) {
  SweptScores out;
  const int n = set.nmark, D = set.count, npoint = set.map.npoint;
  if (D == 0 || npoint == 0 || n == 0) {
    out.usable = true;
    out.score.assign(static_cast<std::size_t>(npoint) * D, 0.0);
    out.exact.assign(npoint, 1);
    out.slack.assign(npoint, 0.0);
    return out;
  }
  std::vector<std::int64_t> weight(D, 0);
  for (int g : set.refs) ++weight[g];
  const auto W = static_cast<std::int64_t>(set.refs.size());
  Grid grid;
  Codes codes;
  if (!make_grid(set.map, n, W, grid) || !make_codes(set, codes)) return out;
  out.usable = true;
  out.score.assign(static_cast<std::size_t>(npoint) * D, 0.0);
  out.exact.assign(npoint, 1);
  out.slack.assign(npoint, 0.0);
  out.rate = (gamma(static_cast<double>(W / 4) + 5) + 6 * kUnit) * (1 + 0x1p-20);

  // Points by interval; the slack from the largest position at or before
  // k0 past x and the smallest one after k0 short of x.
  std::vector<int> k0(npoint + 1);
  std::vector<std::vector<int>> at(n + 1);
  for (int p = 1; p <= npoint; ++p) {
    k0[p] = interval_end(set.map, set.map.loc1[p]);
    at[k0[p]].push_back(p);
  }
  std::vector<i128> upto(n + 1), after(n + 1);
  upto[1] = grid.pos[1];
  for (int m = 2; m <= n; ++m) upto[m] = std::max(upto[m - 1], grid.pos[m]);
  after[n] = 0;
  for (int m = n - 1; m >= 1; --m) after[m] = m == n - 1 ? grid.pos[n] : std::min(after[m + 1], grid.pos[m + 1]);
  std::vector<i128> slack(npoint + 1, 0);
  for (int p = 1; p <= npoint; ++p) {
    const i128 x = grid.x[p];
    const i128 left = std::max<i128>(0, upto[k0[p]] - x);
    const i128 right = k0[p] < n ? std::max<i128>(0, x - after[k0[p]]) : 0;
    slack[p] = 2 * W * (left + right);
    out.slack[p - 1] = std::ldexp(static_cast<double>(slack[p]), grid.exponent) * (1 + 4 * kUnit);
  }

  std::vector<SweepState> lstart, rstart;
#pragma omp parallel sections
  {
#pragma omp section
    lstart = stretch_starts(codes, grid, weight, false);
#pragma omp section
    rstart = stretch_starts(codes, grid, weight, true);
  }
  // Right extents: the run from marker k0 + 1 is visited at step n - k0.
  std::vector<unsigned char> fits(npoint + 1, 1);
  sweep_stretches(codes, grid, weight, true, rstart, [&](Sweep& right, int s) {
    const int m = right.marker(s);
    if (m < 2 || at[m - 1].empty()) return;
    right.sums(s);
    for (int p : at[m - 1]) {
      const i128 x = -grid.x[p];
      double* row = out.score.data() + static_cast<std::size_t>(p - 1) * D;
      bool ok = true;
      for (int d = 0; d < D; ++d) {
        const i128 r = right.count[d] * x - right.sum[d];
        row[d] = static_cast<double>(r);
        ok = ok && magnitude(r) < kExact;
      }
      fits[p] = ok;
    }
  });
  sweep_stretches(codes, grid, weight, false, lstart, [&](Sweep& left, int k) {
    if (at[k].empty()) return;
    left.sums(k);
    for (int p : at[k]) {
      const i128 x = grid.x[p];
      double* row = out.score.data() + static_cast<std::size_t>(p - 1) * D;
      bool ok = fits[p];
      for (int d = 0; d < D; ++d) {
        const i128 t = left.count[d] * x - left.sum[d] + static_cast<i128>(row[d]);
        row[d] = std::ldexp(static_cast<double>(t), grid.exponent);
        ok = ok && magnitude(t) + slack[p] < kExact;
      }
      out.exact[p - 1] = ok;
    }
  });
  return out;
}

bool stepwise_pays(const RoleHaplotypes& set, std::size_t points) {
  // Per haplotype, the kernel walks the markers for every other haplotype
  // (twice, eight haplotypes to a vector) and adds every reference's
  // lengths once per point; here every point takes two walks over the
  // haplotypes and a pass over the references.
  const double D = set.count, W = static_cast<double>(set.refs.size()), n = set.nmark;
  const double k = static_cast<double>(points);
  return k * (W + 2 * D) <= D * n / 4 + k * W / 8;
}

namespace {

// The orders and divergences of the haplotypes at a point in the interval
// ending at marker k0: the left order after marker k0, and the right order
// after marker k0 + 1, visited at step n - k0 of the right sweep (none when
// k0 is the last marker).
struct OrdersAt {
  SweepState left, right;
  int rstep = 0;
};

OrdersAt orders_at(const Codes& codes, const Grid& grid, const std::vector<std::int64_t>& weight, int n, int k0) {
  OrdersAt o;
  {
    Sweep left(codes, grid, weight, false);
    for (int s = 1; s <= k0; ++s) left.step(s);
    left.save(o.left);
  }
  o.rstep = n - k0;
  if (o.rstep > 0) {
    Sweep right(codes, grid, weight, true);
    for (int s = 1; s <= o.rstep; ++s) right.step(s);
    right.save(o.right);
  }
  return o;
}

// The left lengths that haplotype d, at place i of the left order, shares
// with its neighbours there, as the kernel forms them: x - mdist[a] for the
// run of d and g ending at k0, which starts at marker a, the largest
// divergence between them (k0 + 1: no run, the length stays +0). Returns the
// places [lo, hi] written, to be cleared again.
std::pair<int, int> left_lengths(const SweepState& ls, int d, int i, int D, int k0, double x, const double* md,
                                 std::vector<double>& left) {
  const int* ord = ls.ord.data();
  const int* div = ls.div.data();
  int lo = i, hi = i;
  left[d] = x - md[1];
  for (int j = i + 1, a = 0; j < D; ++j) {
    a = std::max(a, div[j]);
    if (a > k0) break;
    left[ord[j]] = x - md[a];
    hi = j;
  }
  for (int j = i - 1, a = 0; j >= 0; --j) {
    a = std::max(a, div[j + 1]);
    if (a > k0) break;
    left[ord[j]] = x - md[a];
    lo = j;
  }
  return {lo, hi};
}

// The right lengths likewise, from the right order: mdist[b] - x for the run
// from k0 + 1, which ends at marker b = n + 1 - t for the largest
// divergence t between them (t = rstep + 1: no run).
std::pair<int, int> right_lengths(const SweepState& rs, int d, int i, int D, int rstep, int n, double x,
                                  const double* md, std::vector<double>& right) {
  const int* rord = rs.ord.data();
  const int* rdiv = rs.div.data();
  int rlo = i, rhi = i;
  right[d] = md[n] - x;
  for (int j = i + 1, t = 0; j < D; ++j) {
    t = std::max(t, rdiv[j]);
    if (t > rstep) break;
    right[rord[j]] = md[n + 1 - t] - x;
    rhi = j;
  }
  for (int j = i - 1, t = 0; j >= 0; --j) {
    t = std::max(t, rdiv[j + 1]);
    if (t > rstep) break;
    right[rord[j]] = md[n + 1 - t] - x;
    rlo = j;
  }
  return {rlo, rhi};
}

// The sum over the references of their lengths, four at a time, in the
// kernel's order of additions.
double reference_sum(const std::vector<double>& len, const int* refs, int W) {
  double acc = 0.0;
  for (int f = 0; f < W; f += 4) {
    const double part = ((len[refs[f]] + len[refs[f + 1]]) + len[refs[f + 2]]) + len[refs[f + 3]];
    acc = acc + part;
  }
  return acc;
}

}  // namespace

void stepwise_scores_at(const RoleHaplotypes& set, const std::vector<int>& points, std::vector<double>& score) {
  const int n = set.nmark, D = set.count;
  if (D == 0 || points.empty()) return;
  Codes codes;
  if (!make_codes(set, codes)) {
    sharing_scores_at(set, points, score);
    return;
  }
  Grid grid;  // the sweeps' sums are not taken: their positions do not matter
  grid.pos.assign(n + 1, 0);
  const std::vector<std::int64_t> weight(D, 0);
  std::vector<double> mdv(n + 1, 0.0);
  for (int m = 1; m <= n; ++m) mdv[m] = set.map.mdist[m];
  const double* md = mdv.data();
  const int W = static_cast<int>(set.refs.size());
  const int* refs = set.refs.data();
  std::vector<int> lpos(D), rpos(D);
  for (int p : points) {
    const double x = set.map.loc1[p];
    const int k0 = interval_end(set.map, x);
    const OrdersAt o = orders_at(codes, grid, weight, n, k0);
    const int rstep = o.rstep;
    for (int i = 0; i < D; ++i) lpos[o.left.ord[i]] = i;
    if (rstep > 0)
      for (int i = 0; i < D; ++i) rpos[o.right.ord[i]] = i;
    double* row = score.data() + static_cast<std::size_t>(p - 1) * D;
#pragma omp parallel
    {
      // Each haplotype's length with every other, left + right, then its
      // score; the lengths written are cleared for the next haplotype.
      std::vector<double> left(D, 0.0), right(D, 0.0), len(D);
#pragma omp for schedule(dynamic, 64)
      for (int d = 0; d < D; ++d) {
        const auto [lo, hi] = left_lengths(o.left, d, lpos[d], D, k0, x, md, left);
        int rlo = 0, rhi = -1;
        if (rstep > 0) std::tie(rlo, rhi) = right_lengths(o.right, d, rpos[d], D, rstep, n, x, md, right);
        for (int g = 0; g < D; ++g) len[g] = left[g] + right[g];
        row[d] = reference_sum(len, refs, W);
        for (int j = lo; j <= hi; ++j) left[o.left.ord[j]] = 0.0;
        for (int j = rlo; j <= rhi; ++j) right[o.right.ord[j]] = 0.0;
      }
    }
  }
}

}  // namespace qt
