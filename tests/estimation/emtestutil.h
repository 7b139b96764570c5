// Hand-made configuration lists for the estimation tests.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "estimation/block_em.h"

namespace qt::testing {

using Cfg = std::array<int, 4>;  // father first, father second, mother first, mother second

// families[i - 1] lists family i's configurations in order.
inline CfgTable cfgs(const std::vector<std::vector<Cfg>>& families) {
  IVector n = ivector(1, static_cast<int>(families.size()));
  for (int i = 1; i <= n.hi(); ++i) n[i] = static_cast<int>(families[i - 1].size());
  CfgTable c = cfgtable(n);
  for (int i = 1; i <= n.hi(); ++i) {
    for (int j = 1; j <= n[i]; ++j) {
      const Cfg& q = families[i - 1][j - 1];
      c.ff[i][j] = q[0];
      c.fs[i][j] = q[1];
      c.mf[i][j] = q[2];
      c.ms[i][j] = q[3];
    }
  }
  return c;
}

inline std::vector<Cfg> family_of(const CfgTable& c, int i) {
  std::vector<Cfg> out;
  for (int j = 1; j <= c.n[i]; ++j) out.push_back({c.ff[i][j], c.fs[i][j], c.mf[i][j], c.ms[i][j]});
  return out;
}

// Standard output written while f runs.
template <class F>
std::string stdout_of(F f) {
  std::fflush(stdout);
  ::testing::internal::CaptureStdout();
  f();
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

}  // namespace qt::testing
