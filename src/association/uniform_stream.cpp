// Skipping ahead in the uniform stream (the method's rand1).
#include "association/uniform_stream.h"

namespace qt {

namespace {

// a^e mod m, with every product below 2^31.
int power_mod(int a, std::int64_t e, int m) {
  std::int64_t result = 1, base = a % m;
  for (; e > 0; e >>= 1) {
    if (e & 1) result = result * base % m;
    base = base * base % m;
  }
  return static_cast<int>(result);
}

}  // namespace

UniformStream skip_uniforms(UniformStream s, std::int64_t steps) {
  const auto jump = [steps](int state, int multiplier, int modulus) {
    return static_cast<int>(static_cast<std::int64_t>(power_mod(multiplier, steps, modulus)) * state %
                            modulus);
  };
  return {jump(s.x, 171, 30269), jump(s.y, 172, 30309), jump(s.z, 170, 30323)};
}

}  // namespace qt
