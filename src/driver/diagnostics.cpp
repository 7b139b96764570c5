#include "driver/diagnostics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qt {

namespace {

constexpr double kLevel = 0.05;
// "Strongly negative": the two-sided p-value, bounded over the markers, below this.
constexpr double kStrong = 0.01;
// Below this share of confidently phased families the p-values are not to be trusted.
constexpr double kPhaseConfidentFloor = 0.75;

}  // namespace

void judge_phase(PhaseDiagnostics& d) {
  d.warning = d.confident < kPhaseConfidentFloor;
}

std::string phase_warning_text(const PhaseDiagnostics& d) {
  char text[400];
  std::snprintf(text, sizeof text,
                "warning: phase is poorly resolved: %d haplotypes estimated for %d founder chromosomes, and only "
                "%.1f%% of the families' chosen configurations have posterior 0.9 or more (%.0f%% are needed to "
                "trust the p-values); use a shorter window (fewer markers)",
                d.haplotypes, d.founder_chromosomes, 100 * d.confident, 100 * kPhaseConfidentFloor);
  return text;
}

int strongly_negative_marker(const std::vector<double>& sharing_p, double overall, int done, double& bound) {
  if (done < 1 || !(overall > kLevel)) return 0;
  const int npoint = static_cast<int>(sharing_p.size());
  int worst = 0;
  double lowest = 2;
  for (int p = 1; p <= npoint; ++p) {
    // 1 - p counts the permutations below the observed statistic (ties one
    // half); (r + 1) / (n + 1) is a valid Monte Carlo p-value of the lower tail.
    const double below = (1 - sharing_p[p - 1]) * done;
    const double lower = (below + 1) / (done + 1.0);
    if (lower < lowest) {
      lowest = lower;
      worst = p;
    }
  }
  bound = std::min(1.0, 2.0 * npoint * lowest);
  return bound < kStrong ? worst : 0;
}

std::string negative_note_text(int marker, double bound, double overall) {
  char text[400];
  std::snprintf(text, sizeof text,
                "note: the statistic at marker %d is strongly negative (two-sided p-value at most %.3g over the "
                "markers) while the one-sided overall p-value is %.3g: the transmitted haplotypes share less with "
                "the sample than chance gives; the two-sided test (--two-sided) is the one to read",
                marker, bound, overall);
  return text;
}

}  // namespace qt
