// Block EM estimation: haplotype frequencies from the families' phased
// configurations, pruning of each family's configurations, and the list of
// haplotypes the kept configurations use.  The same operations serve the
// joins of blocks.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "estimation/blockdata.h"
#include "haplotype/cfgtable.h"
#include "support/onebased.h"
#include "support/sink.h"

namespace qt {

inline constexpr int maxiter = 200;     // most EM iterations
inline constexpr double tol = 0.001;    // convergence on the change of the log-likelihood
inline constexpr int maxcfg = 100;      // most configurations kept per family
inline constexpr double minpost = 1.0 / 100;  // kept when the posterior share is above this

struct EmResult {
  DVector p;           // [1..H] frequencies of the last iteration
  int iterations = 0;  // iterations run, 1..maxiter
  bool converged = false;
};

// EM over haplotypes 1..H, every frequency starting at p0 (on the X
// chromosome when x_chromosome: the father carries one haplotype).  Prints
// the non-convergence warning to `out` when maxiter iterations do not meet
// the test.
EmResult emfreq(int H, double p0, const CfgTable& c, bool x_chromosome, Sink& out = Sink::standard());

// One EM (as emfreq) step by step, for threads that share its work: each
// iteration is the E-step's chunks, then the M-step's, and then iterated().
// The chunks of one step are independent of each other.
// An EM's families as EmSteps reads them, for a caller that has them at
// hand: family i's configurations at cfg[first[i - 1]] .. cfg[first[i] - 1],
// each (ff, fs, mf, ms), and the distinct haplotypes they use in order of
// first use (over configurations, then ff, fs, mf, ms) at
// used[used_first[i - 1]] .. used[used_first[i] - 1].
struct EmInput {
  std::vector<int> first;
  std::vector<std::array<int, 4>> cfg;
  std::vector<int> used_first;
  std::vector<int> used;
};

class EmSteps {
 public:
  EmSteps(int H, double p0, const CfgTable& c, bool x_chromosome);
  EmSteps(int H, double p0, EmInput in, bool x_chromosome);
  ~EmSteps();
  EmSteps(const EmSteps&) = delete;
  EmSteps& operator=(const EmSteps&) = delete;

  int haplotypes() const;
  std::uint32_t estep_chunks() const;
  std::uint32_t mstep_chunks() const;
  // post: the calling thread's [0..H], all zero, and left so.
  void estep(std::uint32_t k, std::vector<double>& post);
  void mstep(std::uint32_t k);
  // After an iteration's M-step: whether another iteration follows.
  bool iterated();
  // The frequencies and iterations once iterated() said no.
  EmResult result();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The threads that work per family over c's families pay for: one per few
// thousand configurations, at most as many as the next parallel region may
// use; 1 inside a parallel region.
int family_threads(const CfgTable& c);

// The threads the next parallel region may use: 1 inside a parallel region.
int family_thread_limit();

// w[1..n[i]]: cfgweight of each configuration of family i, in list order.
DVector cfgweights(const CfgTable& c, int i, CDRow p, bool x_chromosome);

// Positions j, in order, whose share w[j] / tot exceeds minpost (tot summed in
// order); empty when tot is not positive or no share passes.
std::vector<int> keep_by_share(CDRow w, int n);

// The maxcfg heaviest positions (all n when fewer), heaviest first, as
// ranked by Quickindex: ranks n, n - 1, ...
std::vector<int> keep_by_rank(CDRow w, int n);

// The kept configurations of family i under p, as positions in its list:
// the threshold pass, or the rank fallback when it keeps nothing.
std::vector<int> keepcfg(const CfgTable& c, int i, CDRow p, bool x_chromosome);

// A configuration written with haplotype identifiers (codes, product indices).
using Quad = std::array<std::int64_t, 4>;

struct HapList {
  LVector ids;  // [1..nl] distinct identifiers in order of first appearance
  CfgTable cfg;   // the configurations rewritten as positions in ids
};

// kept[i - 1]: family i's kept configurations.  Identifiers are numbered over
// families, then configurations, then father first, father second, mother
// first, mother second.
HapList haplist(const std::vector<std::vector<Quad>>& kept);

// A block's result: each family's kept configurations as positions in the
// block haplotype list, and that list of haplotype codes over the block.
struct BlockKept {
  CfgTable cfg;
  LVector list;
  int iterations = 0;  // of the block's EM
};

// EM, pruning and haplotype list of one block from the enumeration's
// tables, the EM's warning to `out`.
BlockKept estimate_block(const BlockConfigs& bc, Sink& out = Sink::standard());

}  // namespace qt
