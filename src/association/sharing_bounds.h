// Intervals that hold the statistics of the step-by-step order at points
// whose scores were swept rather than added step by step, and the decisions
// the p-values take on them.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "association/statistic.h"

namespace qt {

// Per point p - 1.  At an approximate point, any sign pattern's S and Q as
// the step-by-step order adds them lie within es and eq of the S and Q
// computed here, and its observed statistic lies in [lo, hi].  At the other
// points the statistics are the step-by-step ones and lo = hi = stat.
struct StatBounds {
  std::vector<unsigned char> approx;
  std::vector<double> es, eq, lo, hi;
  double maxlo = kBelowEveryStatistic, maxhi = kBelowEveryStatistic;  // the largest observed statistic
};

enum class Order { below, tie, above, unsure };

// a against b, each known to lie in its interval: decided when the two are
// apart, or when both are single values.
inline Order order(double alo, double ahi, double blo, double bhi) {
  if (alo == ahi && blo == bhi) return alo > blo ? Order::above : alo == blo ? Order::tie : Order::below;
  if (alo > bhi) return Order::above;
  if (ahi < blo) return Order::below;
  return Order::unsure;
}

// Counts one permutation's comparison at a point: one more greater or tied
// statistic, or the point marked undecided, to be recomputed.
inline void tally(Order o, std::int64_t& greater, std::int64_t& ties, unsigned char& unsure) {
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

// [lo, hi] holds fl(S' / fl(sqrt(fl(n Q')))), or 0 when Q' < kStatFloor, for
// every S' within es of S and Q' within eq of Q.  The quotient rises with S'
// and, for S' of either sign, moves away from 0 as Q' falls; the margin of
// 16 units of roundoff covers the roundings on both sides.
inline void stat_interval(double S, double Q, double es, double eq, double n, double& lo, double& hi) {
  constexpr double u = 0x1p-53;
  const double qhi = (Q + eq) * (1 + 4 * u);
  if (qhi < kStatFloor) {
    lo = hi = 0;
    return;
  }
  const double qlo = (Q - eq) * (1 - 4 * u);
  const double ra = std::sqrt(n * (qlo > kStatFloor ? qlo : kStatFloor)), rb = std::sqrt(n * qhi);
  const double slo = S - es, shi = S + es;
  lo = slo >= 0 ? slo / rb : slo / ra;
  hi = shi >= 0 ? shi / ra : shi / rb;
  lo -= 16 * u * std::fabs(lo);
  hi += 16 * u * std::fabs(hi);
  if (!(qlo >= kStatFloor)) {
    if (lo > 0) lo = 0;
    if (hi < 0) hi = 0;
  }
}

// [lo, hi] turned into the interval of the sizes |x| of its values.
inline void size_interval(double& lo, double& hi) {
  const double a = std::fabs(lo), b = std::fabs(hi);
  const double top = a > b ? a : b;
  lo = lo >= 0 ? lo : hi <= 0 ? b : 0;
  hi = top;
}

}  // namespace qt
