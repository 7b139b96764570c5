// Error bounds from the scores to the statistics.  With d = s f + t m for a
// family's components f, m and signs s, t, the swept components lie within
// e of the step-by-step ones and |d| <= Z = |f| + |m| for every sign
// pattern, so S = sum d and Q = sum d^2 move by at most
//   sum e  and  sum e (2 Z + e)
// between the two, plus the roundings of both sums (gamma(n) and
// gamma(n + 2) times the sums of |d| and d^2 on either side).  A component
// is (sum over offspring of (sT - sN) y) / numch with numch + 2 roundings,
// and moves by at most (sum |y| (E (1 + g) + 2 g |sT - sN|)) / numch where E
// bounds the two scores' errors; it moves not at all where the received and
// the other haplotype are the same one.
#include "association/sharing_certified.h"

#include <cmath>
#include <vector>

#include "association/components.h"
#include "association/permutation.h"
#include "association/uniform_stream.h"
#include "association/sharing.h"
#include "association/sharing_bounds.h"
#include "association/sharing_sweep.h"
#include "association/statistic.h"

namespace qt {

namespace {

constexpr double kUnit = 0x1p-53;
// Covers the roundings of the bounds' own sums, and, absolutely, any
// product that falls below the normal range.
constexpr double kWiden = 1 + 0x1p-20;
constexpr double kTiny = 0x1p-1000;

double gamma(double k) { return k * kUnit / (1 - k * kUnit); }

// The error bound of one component of family j at point p: Tf/Nf (father)
// or Tm/Nm (mother).
double component_error(const Sample& s, const RoleHaplotypes& set, const SweptScores& sw, const double* sc, int p,
                       int j, Role received, Role other) {
  const int numch = s.numch[j];
  const double g = gamma(numch + 2);
  double e = 0;
  for (int k = 1; k <= numch; ++k) {
    const RoleIds& r = set.of(j, k);
    const double ay = std::fabs(s.y[j][k]);
    if (r[received] == r[other] || ay == 0) continue;
    const double a = sc[r[received]], b = sc[r[other]];
    const double E = sw.error(p, a) + sw.error(p, b);
    e += ay * (E * (1 + g) + 2 * g * std::fabs(a - b)) + kTiny;
  }
  return e / numch * kWiden;
}

StatBounds statistic_bounds(const Sample& s, const RoleHaplotypes& set, const SweptScores& sw,
                            const Components& c, const std::vector<double>& stat) {
  const int sample = s.families, npoint = c.npoint;
  StatBounds b;
  b.approx.assign(npoint, 0);
  b.es.assign(npoint, 0);
  b.eq.assign(npoint, 0);
  b.lo.assign(npoint, 0);
  b.hi.assign(npoint, 0);
  const double n = sample, gs = gamma(sample), gq = gamma(sample + 2.0);
#pragma omp parallel for schedule(dynamic, 4)
  for (int p = 1; p <= npoint; ++p) {
    if (sw.exact[p - 1]) {
      b.lo[p - 1] = b.hi[p - 1] = stat[p - 1];
      continue;
    }
    b.approx[p - 1] = 1;
    const double* sc = sw.score.data() + static_cast<std::size_t>(p - 1) * set.count;
    double S = 0, Q = 0, se = 0, sz = 0, sze = 0, sz2 = 0, sze2 = 0, sez = 0;
    for (int j = 1; j <= sample; ++j) {
      const double zp = c.pat(j, p), zm = c.mat(j, p);
      const double d = zp + zm;
      S += d;
      Q += d * d;
      double e = 0;
      if (s.numch[j] >= 1)
        e = component_error(s, set, sw, sc, p, j, Tf, Nf) + component_error(s, set, sw, sc, p, j, Tm, Nm);
      const double Z = std::fabs(zp) + std::fabs(zm);
      se += e;
      sz += Z;
      sze += Z + e;
      sz2 += Z * Z;
      sze2 += (Z + e) * (Z + e);
      sez += e * (2 * Z + e);
    }
    b.es[p - 1] = (se + gs * (sz + sze)) * kWiden;
    b.eq[p - 1] = (sez + gq * (sz2 + sze2)) * kWiden;
    stat_interval(S, Q, b.es[p - 1], b.eq[p - 1], n, b.lo[p - 1], b.hi[p - 1]);
  }
  for (int p = 0; p < npoint; ++p) {
    if (b.lo[p] > b.maxlo) b.maxlo = b.lo[p];
    if (b.hi[p] > b.maxhi) b.maxhi = b.hi[p];
  }
  return b;
}

// Marks the approximate points that may hold permutation b's largest
// statistic (or size): those whose interval reaches the largest lower end.
// The statistics are those of the permutation kernel: the family terms
// (+-f) + (+-m) added in family order.
// Only the tested points first..last hold it.
void mark_maximum_candidates(const Components& c, const StatBounds& bounds, bool two_sided, UniformStream start,
                             int b, int first, int last, std::vector<unsigned char>& redo) {
  const int sample = c.sample, npoint = c.npoint;
  UniformStream s = skip_uniforms(start, 2LL * sample * b);
  std::vector<unsigned char> flip_pat(sample + 1), flip_mat(sample + 1);
  for (int j = 1; j <= sample; ++j) {
    flip_pat[j] = !(next_uniform(s) < 0.5);
    flip_mat[j] = !(next_uniform(s) < 0.5);
  }
  const double n = sample;
  std::vector<double> lo(npoint), hi(npoint);
  double maxlo = kBelowEveryStatistic;
  for (int p = 1; p <= npoint; ++p) {
    double S = 0, Q = 0;
    for (int j = 1; j <= sample; ++j) {
      const double f = c.pat(j, p), m = c.mat(j, p);
      const double d = (flip_pat[j] ? -f : f) + (flip_mat[j] ? -m : m);
      S += d;
      Q += d * d;
    }
    if (bounds.approx[p - 1]) {
      stat_interval(S, Q, bounds.es[p - 1], bounds.eq[p - 1], n, lo[p - 1], hi[p - 1]);
    } else {
      lo[p - 1] = hi[p - 1] = Q < kStatFloor ? 0 : S / std::sqrt(n * Q);
    }
    if (two_sided) size_interval(lo[p - 1], hi[p - 1]);
    if (p >= first && p <= last && lo[p - 1] > maxlo) maxlo = lo[p - 1];
  }
  for (int p = first - 1; p < last; ++p)
    if (bounds.approx[p] && !(hi[p] < maxlo)) redo[p] = 1;
}

// True when some point's bound on the family terms' sum of squares is within
// a factor 2^23 of overflowing, where the swept and the step-by-step
// components could fall on either side of it.
bool near_overflow(const Components& c) {
  for (int p = 1; p <= c.npoint; ++p) {
    double bound = 0;
    for (int j = 1; j <= c.sample; ++j) {
      const double a = std::fabs(c.pat(j, p)) + std::fabs(c.mat(j, p));
      bound += a * a;
    }
    if (!(bound < 0x1p1000)) return true;
  }
  return false;
}

void recompute(const RoleHaplotypes& set, const std::vector<int>& points, SweptScores& sw, CertifiedRun& run) {
  if (stepwise_pays(set, points.size())) {
    stepwise_scores_at(set, points, sw.score);
    run.by_orders += static_cast<int>(points.size());
  } else {
    sharing_scores_at(set, points, sw.score);
  }
  for (int p : points) sw.exact[p - 1] = 1;
  run.recomputed += static_cast<int>(points.size());
}

std::vector<int> approximate_points(const SweptScores& sw) {
  std::vector<int> points;
  for (int p = 1; p <= static_cast<int>(sw.exact.size()); ++p)
    if (!sw.exact[p - 1]) points.push_back(p);
  return points;
}

}  // namespace

PermutationOutcome certified_test(const Sample& s, const RoleHaplotypes& set, const PermutationOptions& options,
                                  UniformStream& random, DRow pvalue, CertifiedRun* run) {
  return certified_test(s, set, options, random, pvalue, run, PermutationRound{});
}

PermutationOutcome certified_test(const Sample& s, const RoleHaplotypes& set, const PermutationOptions& options,
                                  UniformStream& random, DRow pvalue, CertifiedRun* run, const PermutationRound& round) {
  const int npoint = set.map.npoint;
  CertifiedRun mine;
  SweptScores sw = swept_scores(set);
  mine.swept = sw.usable;
  if (!sw.usable) {
    sw.score = sharing_scores(set);
    sw.exact.assign(npoint, 1);
    sw.slack.assign(npoint, 0.0);
  }
  for (unsigned char e : sw.exact) mine.exact_points += e;
  // Every round draws from the states the test starts at; the last leaves
  // its own in `random`.
  const UniformStream start = random;
  PermutationOutcome outcome;
  for (;;) {
    ++mine.rounds;
    Components c = family_components(s, set, sw.score, npoint);
    if (mine.rounds == 1) {
      if (near_overflow(c)) {
        recompute(set, approximate_points(sw), sw, mine);
        c = family_components(s, set, sw.score, npoint);
      }
      require_finite_statistics(c);
    }
    const std::vector<double> stat = observed_statistics(c);
    random = start;
    bool all_exact = true;
    for (unsigned char e : sw.exact) all_exact = all_exact && e;
    if (all_exact) {
      outcome = round ? round(c, stat, nullptr, nullptr, random) : permutation_test(c, stat, options, random, pvalue);
      break;
    }
    const StatBounds bounds = statistic_bounds(s, set, sw, c, stat);
    Undecided undecided;
    outcome = round ? round(c, stat, &bounds, &undecided, random)
                    : permutation_test(c, stat, options, random, pvalue, bounds, undecided);
    if (!undecided.any()) break;
    // Recompute in the step-by-step order the undecided points, and for an
    // undecided maximum the points that may hold it; they are then exact,
    // and the maximum is decided by exact values.
    std::vector<unsigned char> redo(npoint, 0);
    for (int p : undecided.points) redo[p - 1] = 1;
    if (!undecided.permutations.empty()) {
      // The largest statistic is taken over the tested points.
      const int first = options.core_first > 0 ? options.core_first : 1;
      const int last = options.core_first > 0 ? options.core_last : npoint;
      double maxlo = kBelowEveryStatistic;
      std::vector<double> lo = bounds.lo, hi = bounds.hi;
      for (int p = first - 1; p < last; ++p) {
        if (options.two_sided) size_interval(lo[p], hi[p]);
        if (lo[p] > maxlo) maxlo = lo[p];
      }
      for (int p = first - 1; p < last; ++p)
        if (bounds.approx[p] && !(hi[p] < maxlo)) redo[p] = 1;
      for (int b : undecided.permutations)
        mark_maximum_candidates(c, bounds, options.two_sided, start, b, first, last, redo);
    }
    std::vector<int> points;
    for (int p = 1; p <= npoint; ++p)
      if (redo[p - 1] && !sw.exact[p - 1]) points.push_back(p);
    if (points.empty()) points = approximate_points(sw);  // cannot happen; never loop
    recompute(set, points, sw, mine);
  }
  if (run != nullptr) *run = mine;
  return outcome;
}

}  // namespace qt
