// Uniform random numbers from three multiplicative congruential generators
// whose states are the process-wide RX, RY, RZ.
#pragma once

#include <cstdint>

namespace qt {

// Advances RX, RY, RZ and returns a real in [0, 1).
double rand1();

// The three generator states, for drawing the same stream away from RX, RY, RZ.
struct Rand1State {
  int x, y, z;
};

// rand1 on the given states: advances them and returns the same real that
// rand1 would return from them.
double rand1_next(Rand1State& s);

// The states that `steps` draws from s leave behind (each generator is a
// power of its multiplier, so this takes O(log steps)).
Rand1State rand1_skip(Rand1State s, std::int64_t steps);

}  // namespace qt
