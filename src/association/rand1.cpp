/*
 * Advances three shared congruential generators and combines them into one draw.
 */
#include "association/rand1.h"

#include "support/state.h"

namespace qt {

double rand1() {
  RX = (171 * RX) % 30269;
  RY = (172 * RY) % 30309;
  RZ = (170 * RZ) % 30323;
  const double x = RX / 30269.0 + RY / 30309.0 + RZ / 30323.0;
  // The sum stays below 3; subtracting its whole part leaves the fraction.
  return x - static_cast<int>(x);
}

}  // namespace qt
