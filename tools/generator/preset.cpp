// Named designs shared by the benchmarks.
#include <string>

#include "generator.h"

namespace qt::gen {

bool apply_preset(const std::string& name, Design& d) {
  if (name == "M") {
    d.families = 300;
    d.offspring_min = d.offspring_max = 1;
    d.markers = 60;
    d.multiallelic_share = 0;
  } else if (name == "L") {
    d.families = 2000;
    d.offspring_min = d.offspring_max = 1;
    d.markers = 200;
    d.multiallelic_share = 0;
  } else if (name == "X") {
    d.families = 5000;
    d.offspring_min = 1;
    d.offspring_max = 3;
    d.markers = 300;
    d.multiallelic_share = 0.1;
    d.max_alleles = 5;
  } else {
    return false;
  }
  return true;
}

}  // namespace qt::gen
