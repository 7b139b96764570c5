// Uniform random numbers from three multiplicative congruential generators
// whose states are the process-wide RX, RY, RZ.
#pragma once

#include <cstdint>

namespace qt {

// The generator states; every run starts them at 13, 11, 3.
inline int RX = 13, RY = 11, RZ = 3;

// Advances RX, RY, RZ and returns a real in [0, 1).
double rand1();

// The three generator states, for drawing the same stream away from RX, RY, RZ.
struct Rand1State {
  int x, y, z;
};

// rand1 on the given states: advances them and returns the same real that
// rand1 would return from them.
inline double rand1_next(Rand1State& s) {
  // In unsigned arithmetic, which gives the same values (the states are
  // positive) with a cheaper remainder.
  s.x = static_cast<int>(171u * static_cast<unsigned>(s.x) % 30269u);
  s.y = static_cast<int>(172u * static_cast<unsigned>(s.y) % 30309u);
  s.z = static_cast<int>(170u * static_cast<unsigned>(s.z) % 30323u);
  const double x = s.x / 30269.0 + s.y / 30309.0 + s.z / 30323.0;
  return x - static_cast<int>(x);
}

// The states that `steps` draws from s leave behind (each generator is a
// power of its multiplier, so this takes O(log steps)).
Rand1State rand1_skip(Rand1State s, std::int64_t steps);

}  // namespace qt
