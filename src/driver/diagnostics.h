// What a run tells its user about trusting its p-values, on standard error
// (and in qtshare.log when the run writes one): phase too poorly resolved for
// the test to mean anything, and a one-sided test that misses strong
// evidence in the other direction.
#pragma once

#include <string>
#include <vector>

#include "association/test.h"
#include "support/onebased.h"

namespace qt {

struct PhaseDiagnostics {
  int haplotypes = 0;           // estimated, before any merging
  int founder_chromosomes = 0;  // 4 per family
  double confident = 1;         // share of families whose chosen configuration has posterior >= 0.9
  bool warning = false;         // too low to trust the p-values
};

// Fills `warning` from the other fields: see the README for the measure and
// the threshold, chosen from simulated studies.
void judge_phase(PhaseDiagnostics& d);

// The warning line for a run whose phase is poorly resolved, naming the remedy.
std::string phase_warning_text(const PhaseDiagnostics& d);

// For a one-sided run: the marker (1..npoint) whose statistic is so far
// below 0 that the two-sided test would find it (its lower-tail p-value over
// the permutations done, doubled for the two sides and times the markers,
// below 0.01) while the one-sided overall p-value is above 0.05; 0 when none.
// sharing_p holds the one-sided per-marker p-values ([p - 1]).
int strongly_negative_marker(const std::vector<double>& sharing_p, double overall, int done, double& bound);

std::string negative_note_text(int marker, double bound, double overall);

}  // namespace qt
