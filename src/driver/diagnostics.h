// What a run tells its user about trusting its p-values, on standard error
// (and in qtshare.log when the run writes one): phase too poorly resolved for
// the test to mean anything, and a one-sided test that misses strong
// evidence in the other direction.
#pragma once

#include <string>
#include <vector>

#include "association/test_stage.h"
#include "support/onebased.h"

namespace qt {

struct PhaseDiagnostics {
  int haplotypes = 0;           // estimated, before any merging
  int founder_chromosomes = 0;  // 4 per family
  double confident = 1;         // share of families whose chosen configuration has posterior >= 0.9
  bool warning = false;         // too low to trust the p-values
};

// Fills `warning` from the other fields: see docs/power.md for the measure and
// the threshold, chosen from simulated studies.
void judge_phase(PhaseDiagnostics& d);

// The warning line for a run whose phase is poorly resolved, naming the remedy.
std::string phase_warning_text(const PhaseDiagnostics& d);

// For a one-sided run: the marker (1..npoint) of the most negative observed
// statistic when it is so far below 0 that the two-sided test would reject
// the region while the one-sided overall p-value is above 0.05; 0 when none.
// `bound` gets a valid two-sided p-value of the region from it: under the
// sign flips each family term is symmetric, so given the terms' sizes their
// signs are fair coins and Hoeffding's inequality gives
// P(|T| >= t) <= 2 exp(-n t^2 / 2) at a marker (T = S / sqrt(n Q), n the
// families), times the markers for the region (Bonferroni); the note is due
// when that is below 0.05.  stat holds the observed statistics ([p - 1]).
int strongly_negative_marker(const std::vector<double>& stat, int families, double overall, double& bound);

std::string negative_note_text(int marker, double bound, double overall);

}  // namespace qt
