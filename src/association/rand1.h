// Uniform random numbers from three multiplicative congruential generators
// whose states are the process-wide RX, RY, RZ.
#pragma once

namespace qt {

// Advances RX, RY, RZ and returns a real in [0, 1).
double rand1();

}  // namespace qt
