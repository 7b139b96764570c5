// The sharing statistic of one point, S / sqrt(sample * Q), from the sum S
// and the sum of squares Q of the family terms.  By the Cauchy-Schwarz
// inequality it lies in [-1, 1].
#pragma once

#include <cmath>

namespace qt {

// Below this sum of squares of the family terms a statistic is 0.
inline constexpr double kStatFloor = 1e-10;

// Below every statistic and every size: where a running maximum starts.
inline constexpr double kBelowEveryStatistic = -1000;

// The statistic of n families with sums S and Q.
inline double statistic(double S, double Q, double n) { return Q < kStatFloor ? 0 : S / std::sqrt(n * Q); }

}  // namespace qt
