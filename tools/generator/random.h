// A small, fully specified random generator, so that a seed gives the same
// simulated data with every compiler and standard library: splitmix64 to
// expand seeds, xoshiro256** for the stream, Box-Muller for normal variates.
#pragma once

#include <cstdint>

namespace qt::gen {

// One step of splitmix64: advances state and returns the next output.
std::uint64_t splitmix64(std::uint64_t& state);

class Random {
 public:
  // xoshiro256** with its four state words taken from splitmix64(seed).
  explicit Random(std::uint64_t seed);
  // An independent stream for one purpose (and one family, say) of a run,
  // so that changing one setting does not shift the draws of the others.
  static Random stream(std::uint64_t seed, std::uint64_t purpose, std::uint64_t index = 0);

  std::uint64_t next();
  double uniform();       // [0, 1), 53 random bits
  int below(int n);       // 0..n-1, unbiased; n >= 1
  bool chance(double p);  // true with probability p
  double normal();        // standard normal, Box-Muller, the sine half kept for the next call

 private:
  std::uint64_t s_[4];
  bool has_spare_ = false;
  double spare_ = 0;
};

}  // namespace qt::gen
