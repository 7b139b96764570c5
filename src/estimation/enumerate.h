// Between the configuration enumeration and the offspring filter of one
// block: configurations held as haplotype codes, and the limits that stop a
// block whose configurations cannot be held.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "estimation/blockdata.h"

namespace qt {

// One family configuration as the haplotype codes, over the block allele
// counts, of (father first, father second, mother first, mother second).
struct CodeConfig {
  std::int64_t ff, fs, mf, ms;
};
using FamilyConfigs = std::vector<CodeConfig>;  // one family's, in production order

// A family's configuration count and the candidate list length must fit
// the int counts and positions of BlockConfigs (ncfg, ragged row lengths).
inline constexpr std::int64_t kMaxConfigs = std::numeric_limits<int>::max();

// Every family's compatible configurations on the block, in production
// order; ends the run on a typing error (its message to `out`) or on a
// family that cannot be held.
std::vector<FamilyConfigs> enumerate_configs(const BlockGenotypes& g, Sink& out);

// Filters by the further children, runs the self-checks and rewrites the
// configurations as positions in the candidate haplotype list.  Consumes cfgs;
// the self-check messages go to `out`.
BlockConfigs offspring_filter(const BlockGenotypes& g, std::vector<FamilyConfigs>& cfgs, Sink& out);

// "block 2 (markers 6-10)", for messages.
std::string block_label(const BlockGenotypes& g);

}  // namespace qt
