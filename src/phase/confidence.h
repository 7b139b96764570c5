// How well the haplotype frequencies settle each family's phase: the weight
// of the configuration that phase resolution chooses, as a share of the
// weights of all the family's compatible configurations.  Where many
// haplotypes share the frequency mass (long windows, few families), a
// family's configurations weigh about the same and the chosen one is
// little more than a guess; the transmitted and untransmitted haplotypes
// the test compares are then guesses too.
#pragma once

#include "haplotype/haptable.h"

namespace qt {

// A family's phase counts as resolved when its chosen configuration holds
// at least this share of its configurations' weight.
inline constexpr double kConfidentPosterior = 0.9;

// The share of the table's families whose chosen configuration (the one of
// largest weight) has posterior weight of at least kConfidentPosterior; a
// family whose weights are all 0 is not resolved.  1 for a table without
// families.  On the X chromosome (x_chromosome) the fathers carry one
// haplotype.
double phase_confident_share(const HapTable& t, bool x_chromosome);

}  // namespace qt
