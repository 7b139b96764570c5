// EM iteration counts of one estimation, for benchmarks; qtshare itself
// never prints them.
#pragma once

#include <vector>

namespace qt {

struct EmStats {
  std::vector<int> block;  // [b - 1]: iterations of the EM of block b
  std::vector<int> join;   // [b - 1]: iterations of the join of block b + 1;
                           // with one block, the single repeated EM
};

}  // namespace qt
