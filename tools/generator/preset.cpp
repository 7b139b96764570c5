// Named designs shared by the benchmarks and qtshare-simulate's --preset.
#include <string>

#include "generator.h"

namespace qt::gen {
namespace {

// A row sets only these design settings; the seed, spacing, effect and the rest stay as the
// caller's Design has them.
struct Preset {
  const char* name;
  int families, offspring_min, offspring_max, markers;
  double multiallelic_share;
  int max_alleles;  // 0: the design's own
};

constexpr Preset kPresets[] = {
    {"M", 300, 1, 1, 60, 0, 0},
    {"L", 2000, 1, 1, 200, 0, 0},
    {"X", 5000, 1, 3, 300, 0.1, 5},
};

}  // namespace

// The match is exact, case included. An unknown name returns false and leaves d untouched.
bool apply_preset(const std::string& name, Design& d) {
  for (const Preset& p : kPresets) {
    if (name != p.name) continue;
    d.families = p.families;
    d.offspring_min = p.offspring_min;
    d.offspring_max = p.offspring_max;
    d.markers = p.markers;
    d.multiallelic_share = p.multiallelic_share;
    // M and L carry 0 here, so an earlier max_alleles survives them; their multiallelic share of 0
    // overwrites the caller's.
    if (p.max_alleles > 0) d.max_alleles = p.max_alleles;
    return true;
  }
  return false;
}

std::string preset_summary() {
  std::string s;
  for (const Preset& p : kPresets) {
    if (!s.empty()) s += ", ";
    s += std::string(p.name) + " " + std::to_string(p.families) + " ";
    if (p.offspring_min == 1 && p.offspring_max == 1) {
      s += "trios";
    } else {
      s += "families of " + std::to_string(p.offspring_min) + "-" + std::to_string(p.offspring_max) + " offspring";
    }
    s += " x " + std::to_string(p.markers) + " markers";
    // Adding 0.5 before the cast rounds the percentage: X's share of 0.1 becomes 10.5 and prints
    // as 10.
    if (p.multiallelic_share > 0)
      s += " (" + std::to_string(static_cast<int>(p.multiallelic_share * 100 + 0.5)) + " % with 3-" +
           std::to_string(p.max_alleles) + " alleles)";
  }
  return s;
}

}  // namespace qt::gen
