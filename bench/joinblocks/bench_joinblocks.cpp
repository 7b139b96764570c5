// Times the joining of synthetic marker blocks: many families, a few kept
// configurations per block drawn from a large haplotype pool, so that the
// product space H * Hb is far larger than the pairs that occur.  Prints the
// sizes, the EM iterations of every join and the time taken.
//
//   bench_joinblocks [families [blocks [configs-per-family [pool]]]]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "estimation/block_em.h"
#include "estimation/joinblocks.h"

namespace {

std::uint64_t state = 88172645463325252ull;
int draw(int n) {  // xorshift, fixed seed: every run joins the same blocks
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return static_cast<int>(state % static_cast<std::uint64_t>(n));
}

qt::BlockKept synthetic_block(int families, int configs, int pool) {
  qt::IVector n = qt::ivector(1, families);
  for (int i = 1; i <= families; ++i) n[i] = configs;
  std::vector<std::vector<qt::Quad>> kept(families);
  for (auto& f : kept)
    for (int j = 0; j < configs; ++j) f.push_back({draw(pool), draw(pool), draw(pool), draw(pool)});
  qt::HapList h = qt::haplist(kept);
  return qt::BlockKept{std::move(h.cfg), std::move(h.ids), 0};
}

}  // namespace

int main(int argc, char** argv) {
  const int families = argc > 1 ? std::atoi(argv[1]) : 500;
  const int nb = argc > 2 ? std::atoi(argv[2]) : 4;
  const int configs = argc > 3 ? std::atoi(argv[3]) : 6;
  const int pool = argc > 4 ? std::atoi(argv[4]) : 4096;  // codes over 12 biallelic markers
  const int block = 12;
  const int T = nb * block;
  std::vector<qt::BlockKept> blocks;
  for (int b = 0; b < nb; ++b) blocks.push_back(synthetic_block(families, configs, pool));
  qt::IVector bounds = qt::ivector(1, nb + 1);
  for (int b = 1; b <= nb + 1; ++b) bounds[b] = (b - 1) * block;
  qt::IVector numall = qt::ivector(1, T);
  for (int m = 1; m <= T; ++m) numall[m] = 2;

  std::vector<int> iterations;
  const auto t0 = std::chrono::steady_clock::now();
  const qt::HapTable J = qt::joinblocks(blocks, bounds, numall, T, false, iterations);
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  std::printf("families %d, blocks %d, configurations per family and block %d, pool %d\n",
              families, nb, configs, pool);
  std::printf("block list sizes:");
  for (const auto& b : blocks) std::printf(" %lld", static_cast<long long>(b.list.hi()));
  std::printf("\njoin EM iterations:");
  for (int it : iterations) std::printf(" %d", it);
  std::printf("\nfinal haplotypes %d, joinblocks %.3f s\n", J.N, secs);
  return 0;
}
