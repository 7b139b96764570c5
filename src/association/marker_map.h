// The marker map and the analysis points a test measures shared lengths on:
// views of the run's positions, which outlive every test.
#pragma once

#include "support/onebased.h"

namespace qt {

struct MarkerMap {
  int nmarker = 0;
  CDRow mdist;  // [1..nmarker] marker positions / 100000, the first at 0
  int npoint = 0;
  CDRow loc1;   // [1..npoint] positions of the analysis points
};

}  // namespace qt
