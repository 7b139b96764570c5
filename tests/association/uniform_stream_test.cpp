#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "association/pair_tables.h"
#include "association/uniform_stream.h"
#include "testutil.h"

namespace qt {
namespace {

TEST(UniformStream, FirstDrawsFromTheFixedSeeds) {
  UniformStream random;  // 13, 11, 3
  const double first = next_uniform(random);
  EXPECT_EQ(random.x, 2223);
  EXPECT_EQ(random.y, 1892);
  EXPECT_EQ(random.z, 510);
  const char* expected[] = {"0.152684", "0.154585", "0.311662", "0.970276"};
  double draws[4] = {first, next_uniform(random), next_uniform(random), next_uniform(random)};
  for (int i = 0; i < 4; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "%f", draws[i]);
    EXPECT_STREQ(text, expected[i]);
  }
  for (int i = 0; i < 100000; ++i) {
    const double u = next_uniform(random);
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
  }
}

TEST(UniformStream, SkippingAheadLeavesTheStatesOfThatManyDraws) {
  for (long long steps : {0LL, 1LL, 2LL, 3LL, 1000LL, 30268LL, 123457LL}) {
    UniformStream random;
    for (long long i = 0; i < steps; ++i) next_uniform(random);
    const UniformStream s = skip_uniforms({13, 11, 3}, steps);
    EXPECT_EQ(s.x, random.x) << steps;
    EXPECT_EQ(s.y, random.y) << steps;
    EXPECT_EQ(s.z, random.z) << steps;
  }
}

// The sign bits of a block of permutations against next_uniform drawn one
// after another: families in order, paternal first, a number of 0.5 or more
// negating.
void expect_sign_bits(UniformStream start, int sample, int first, int count, const char* label) {
  std::vector<std::uint64_t> pat, mat;
  draw_sign_bits(start, sample, first, count, pat, mat);
  UniformStream s = skip_uniforms(start, 2LL * sample * first);
  for (int b = 0; b < count; ++b)
    for (int j = 0; j < sample; ++j) {
      const bool p = !(next_uniform(s) < 0.5), m = !(next_uniform(s) < 0.5);
      ASSERT_EQ((pat[j] >> b & 1) != 0, p) << label << ": permutation " << first + b << ", family " << j + 1;
      ASSERT_EQ((mat[j] >> b & 1) != 0, m) << label << ": permutation " << first + b << ", family " << j + 1;
    }
}

// a^e mod m, plainly.
long long power_mod(long long a, long long e, long long m) {
  long long r = 1;
  for (long long i = 0; i < e; ++i) r = r * a % m;
  return r;
}

// The state `steps` draws before s under multiplier a modulo m: s times a's
// inverse (a is prime to m), steps times.
int state_before(int s, int a, int m, long long steps) {
  long long inverse = 1;
  while (a * inverse % m != 1) ++inverse;
  return static_cast<int>(s * power_mod(inverse, steps, m) % m);
}

TEST(SignBits, MatchTheDrawsOneAfterAnother) {
  // The permutations of a block are drawn side by side, 32 at a time, their
  // draws checked in runs of 8.  One family (two draws, part of one run), a
  // run's width and one more, an odd number past it; one permutation, part
  // and whole halves of a block and both halves; blocks that do not start at
  // 0.
  struct Case {
    int sample, first, count;
  };
  for (const Case c : {Case{1, 0, 64}, Case{1, 3, 1}, Case{3, 5, 17}, Case{4, 0, 64}, Case{5, 1, 31},
                       Case{4, 2, 32}, Case{9, 64, 33}, Case{37, 128, 64}, Case{16, 7, 63}, Case{500, 1000, 3},
                       Case{2000, 40, 64}})
    expect_sign_bits(UniformStream{13, 11, 3}, c.sample, c.first, c.count,
                     ("sample " + std::to_string(c.sample) + " from " + std::to_string(c.first) + ", " +
                      std::to_string(c.count))
                         .c_str());
}

// Draws whose three states make the real closest to a multiple of 1/2 (a
// sign's edge, where the rounded sum is least sure to fall on the side the
// exact one does): found by search over the states, each then placed at some
// draw of some permutation of a block (its first, in either half, mid-run or
// at a run's end) by starting the stream that many draws before it.
TEST(SignBits, MatchTheDrawsAtTheEdges) {
  const long long m1 = 30269, m2 = 30309, m3 = 30323, M = m1 * m2 * m3;
  struct Edge {
    long long gap;  // |2N - kM|, the distance to the edge in units of 1 / (2M)
    int x, y, z;
  };
  std::vector<Edge> edges;
  for (int x = 1; x < m1; x += 97)
    for (int y = 1; y < m2; y += 89) {
      const long long base = x * m2 * m3 + y * m1 * m3;
      for (long long k = 1; k <= 5; ++k) {  // edges at k / 2
        // z with base + z m1 m2 nearest to kM / 2
        const long long want = k * M - 2 * base;  // 2 z m1 m2 against this
        for (long long z = want / (2 * m1 * m2) - 1; z <= want / (2 * m1 * m2) + 2; ++z) {
          if (z < 1 || z >= m3) continue;
          const long long gap = std::llabs(2 * (base + z * m1 * m2) - k * M);
          edges.push_back({gap, x, y, static_cast<int>(z)});
        }
      }
    }
  ASSERT_GT(edges.size(), 1000u);
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.gap < b.gap; });
  edges.resize(400);
  EXPECT_LT(edges.back().gap, 2000000);  // all within 2^-24 of an edge, the closest within 2^-34
  struct Place {
    int sample, first, count, perm, draw;  // the edge is draw `draw` (from 0) of permutation first + perm
  };
  const Place places[] = {{1, 0, 1, 0, 0},   {3, 7, 64, 40, 5},  {20, 2, 33, 32, 39},
                          {4, 0, 64, 63, 7}, {2, 5, 31, 30, 3}, {9, 1, 64, 17, 8}};
  for (std::size_t e = 0; e < edges.size(); ++e) {
    const Place& p = places[e % std::size(places)];
    const long long before = 2LL * p.sample * (p.first + p.perm) + p.draw + 1;
    const UniformStream start{state_before(edges[e].x, 171, 30269, before), state_before(edges[e].y, 172, 30309, before),
                              state_before(edges[e].z, 170, 30323, before)};
    UniformStream check = skip_uniforms(start, before);
    ASSERT_EQ(check.x, edges[e].x);
    ASSERT_EQ(check.y, edges[e].y);
    ASSERT_EQ(check.z, edges[e].z);
    expect_sign_bits(start, p.sample, p.first, p.count, ("at an edge, place " + std::to_string(e % std::size(places))).c_str());
  }
}

}  // namespace
}  // namespace qt
