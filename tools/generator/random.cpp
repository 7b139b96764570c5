/*
 * Turns a 64-bit seed into reproducible integers, uniform doubles and normal variates. Seeds pass
 * through splitmix64 into four state words, which next() advances for the other draws. Each draw
 * therefore depends on the number and order of earlier calls on the same object.
 */
#include "random.h"

#include <cmath>
#include <numbers>

namespace qt::gen {
namespace {

// k must be 1..63: at 0 the right shift would be by 64, which is undefined.
std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

Random::Random(std::uint64_t seed) {
  for (auto& word : s_) word = splitmix64(seed);
}

Random Random::stream(std::uint64_t seed, std::uint64_t purpose, std::uint64_t index) {
  std::uint64_t state = seed;
  std::uint64_t mixed = splitmix64(state) ^ (purpose * 0xd1b54a32d192ed03ULL);
  state = mixed;
  mixed = splitmix64(state) ^ (index * 0x8cb92ba72f3d8dd7ULL);
  return Random(mixed);
}

std::uint64_t Random::next() {
  const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
  // Taken before s_[1] is changed below.
  const std::uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 45);
  return result;
}

double Random::uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

// Lemire's multiply-and-reject: the high word of x*n is uniform on 0..n-1
// once the low words below 2^64 mod n are rejected.
int Random::below(int n) {
  const auto range = static_cast<std::uint64_t>(n);
  unsigned __int128 m = static_cast<unsigned __int128>(next()) * range;
  auto low = static_cast<std::uint64_t>(m);
  if (low < range) {
    // 0 - range wraps to 2^64 - range, so this is 2^64 mod range; for n = 3 it is 1 and only low
    // == 0 is redrawn. Being below range, it needs no division when low >= range.
    const std::uint64_t threshold = (0 - range) % range;
    while (low < threshold) {
      m = static_cast<unsigned __int128>(next()) * range;
      low = static_cast<std::uint64_t>(m);
    }
  }
  return static_cast<int>(m >> 64);
}

bool Random::chance(double p) { return uniform() < p; }

double Random::normal() {
  if (has_spare_) {
    has_spare_ = false;
    return spare_;
  }
  const double u1 = 1.0 - uniform();  // (0, 1]: the logarithm stays finite
  const double u2 = uniform();
  const double r = std::sqrt(-2.0 * std::log(u1));
  const double theta = 2.0 * std::numbers::pi * u2;
  spare_ = r * std::sin(theta);
  has_spare_ = true;
  return r * std::cos(theta);
}

}  // namespace qt::gen
