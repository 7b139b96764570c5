/*
 * Judges whether a run's p-values need a caveat and words the message. Each judgement precedes its
 * text: judge_phase sets the warning flag, and strongly_negative_marker yields the marker and
 * bound that negative_note_text words. Nothing here prints or keeps state.
 */
#include "driver/diagnostics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qt {

namespace {

constexpr double kLevel = 0.05;
// Below this share of confidently phased families the p-values are not to be trusted.
constexpr double kPhaseConfidentFloor = 0.75;

}  // namespace

void judge_phase(PhaseDiagnostics& d) {
  // A share of exactly 0.75 passes without a warning.
  d.warning = d.confident < kPhaseConfidentFloor;
}

std::string phase_warning_text(const PhaseDiagnostics& d) {
  // snprintf cuts the text at this size, so longer wording needs a larger array.
  char text[400];
  std::snprintf(text, sizeof text,
                "warning: phase is poorly resolved: %d haplotypes estimated for %d founder chromosomes, and only "
                "%.1f%% of the families' chosen configurations have posterior 0.9 or more (%.0f%% are needed to "
                "trust the p-values); use a shorter window (fewer markers)",
                d.haplotypes, d.founder_chromosomes, 100 * d.confident, 100 * kPhaseConfidentFloor);
  return text;
}

int strongly_negative_marker(const std::vector<double>& stat, int families, double overall, double& bound) {
  bound = 1;
  // The negated comparison also sends a NaN p-value out here, with bound 1.
  if (!(overall > kLevel) || families < 1) return 0;
  int worst = 0;
  // Ties keep the lowest marker, and NaN statistics are passed over.
  for (int p = 1; p <= static_cast<int>(stat.size()); ++p)
    if (stat[p - 1] < 0 && (worst == 0 || stat[p - 1] < stat[worst - 1])) worst = p;
  if (worst == 0) return 0;
  const double t = stat[worst - 1];
  // With 10 markers, 100 families and t = -0.5 this is 20 exp(-12.5), about 7e-5, so the marker is
  // returned; t = -0.3 gives about 0.22 and returns 0.
  bound = std::min(1.0, 2.0 * static_cast<double>(stat.size()) * std::exp(-families * t * t / 2));
  return bound < kLevel ? worst : 0;
}

std::string negative_note_text(int marker, double bound, double overall) {
  char text[400];
  std::snprintf(text, sizeof text,
                "note: the statistic at marker %d is strongly negative (a two-sided p-value of the region of at "
                "most %.3g) while the one-sided overall p-value is %.3g: the transmitted haplotypes share less with "
                "the sample than chance gives; the two-sided test (--two-sided) is the one to read",
                marker, bound, overall);
  return text;
}

}  // namespace qt
