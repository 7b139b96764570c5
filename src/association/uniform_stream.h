// Uniform random numbers from three multiplicative congruential generators
// (the method's rand1), their states a value that the test passes to
// whatever draws.
#pragma once

#include <cstdint>

namespace qt {

// The three generator states; every run starts them at 13, 11, 3.
struct UniformStream {
  int x = 13, y = 11, z = 3;
};

// Advances the states and returns a real in [0, 1).
inline double next_uniform(UniformStream& s) {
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
UniformStream skip_uniforms(UniformStream s, std::int64_t steps);

}  // namespace qt
