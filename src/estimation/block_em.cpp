#include "estimation/block_em.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif
#include <unordered_map>
#include <utility>

#include "haplotype/cfgweight.h"
#include "support/frozen_messages.h"
#include "support/sorting.h"
#include "support/phases.h"

namespace qt {
namespace {

// The distinct haplotypes of each family's configurations, in order of
// first use, as one list with family i's entries at first[i-1]..first[i]-1.
// A family's posterior sums are zero for every other haplotype, so the
// E-step visits only these.
struct UsedHaplotypes {
  std::vector<int> first;  // [0..nfam]
  std::vector<int> hap;
};

UsedHaplotypes used_haplotypes(int H, const CfgTable& c) {
  const int nfam = static_cast<int>(c.n.hi());
  UsedHaplotypes used;
  used.first.push_back(0);
  std::vector<int> seen(H + 1, 0);  // family that last listed the haplotype
  for (int i = 1; i <= nfam; ++i) {
    auto note = [&](int k) {
      if (seen[k] != i) {
        seen[k] = i;
        used.hap.push_back(k);
      }
    };
    for (int j = 1; j <= c.n[i]; ++j) {
      note(c.ff[i][j]);
      note(c.fs[i][j]);
      note(c.mf[i][j]);
      note(c.ms[i][j]);
    }
    used.first.push_back(static_cast<int>(used.hap.size()));
  }
  return used;
}

// The used-haplotype entries regrouped by haplotype, each haplotype's in
// family order: haplotype k's entries are at first[k - 1]..first[k] - 1, and
// slot[r] is the place of entry r of the used list.  The families write their
// shares into these places, so that a haplotype's posterior count is its
// families' shares added in family order from one run of memory, whichever
// thread adds it.
struct ByHaplotype {
  std::vector<int> first;  // [0..H]
  std::vector<int> slot;   // [r]
};

ByHaplotype by_haplotype(int H, const UsedHaplotypes& used) {
  ByHaplotype t;
  t.first.assign(static_cast<std::size_t>(H) + 1, 0);
  for (int k : used.hap) ++t.first[k];
  for (int k = 1; k <= H; ++k) t.first[k] += t.first[k - 1];  // first[k] = entries of haplotypes 1..k
  std::vector<int> at(t.first.begin(), t.first.end() - 1);     // at[k - 1]: next free place of haplotype k
  t.slot.assign(used.hap.size(), 0);
  for (std::size_t r = 0; r < used.hap.size(); ++r) t.slot[r] = at[used.hap[r] - 1]++;
  return t;
}

// Every family's configurations as one run of memory, family after family:
// family i's at cfg[first[i - 1]] .. cfg[first[i] - 1], each (ff, fs, mf, ms).
// The table is read once an iteration; this spares its row lookups.
struct PackedConfigs {
  std::vector<int> first;  // [0..nfam]
  std::vector<std::array<int, 4>> cfg;
};

PackedConfigs packed_configs(const CfgTable& c) {
  const int nfam = static_cast<int>(c.n.hi());
  PackedConfigs packed;
  packed.first.reserve(static_cast<std::size_t>(nfam) + 1);
  packed.first.push_back(0);
  for (int i = 1; i <= nfam; ++i) {
    for (int j = 1; j <= c.n[i]; ++j) packed.cfg.push_back({c.ff[i][j], c.fs[i][j], c.mf[i][j], c.ms[i][j]});
    packed.first.push_back(static_cast<int>(packed.cfg.size()));
  }
  return packed;
}

// Working space of the E-step: per family its total weight and the
// logarithm of that, and the families' posterior shares (one per used
// haplotype, in the places of ByHaplotype).
struct EStepScratch {
  std::vector<double> tot, logtot;
  std::vector<double> share;
};

// A family with one configuration whose haplotypes each appear at most
// twice in it (counted as the E-step counts them) has fixed shares while
// its weight w is positive: a haplotype's sum is w or w + w, both exact, so
// its share is w / w = 1 or 2w / w = 2 whatever the frequencies.  Its
// shares are written once, and again only when w falls to zero (shares 0)
// or rises from it.  Three or four copies of one haplotype sum with
// rounding: such a family is worked out as any other.
enum class Shares : unsigned char { kWorkedOut, kFixed, kFixedAtZero };

// Family i's count of haplotype k in its one configuration (a, b, c, d).
double copies(const std::array<int, 4>& cfg, int k, bool x_chromosome) {
  const auto [a, b, cc, d] = cfg;
  return (a == k) + (!x_chromosome && b == k) + (cc == k) + (d == k);
}

// Writes the fixed shares of family i (kFixed), or zeros (kFixedAtZero).
void write_fixed_shares(const PackedConfigs& c, int i, const UsedHaplotypes& used, const ByHaplotype& byhap,
                        bool x_chromosome, bool positive, EStepScratch& s) {
  const std::array<int, 4>& cfg = c.cfg[c.first[i - 1]];
  for (int r = used.first[i - 1]; r < used.first[i]; ++r)
    s.share[byhap.slot[r]] = positive ? copies(cfg, used.hap[r], x_chromosome) : 0.0;
}

std::vector<Shares> fixed_shares(const PackedConfigs& c, const UsedHaplotypes& used, const ByHaplotype& byhap,
                                 bool x_chromosome, EStepScratch& s) {
  const int nfam = static_cast<int>(c.first.size()) - 1;
  std::vector<Shares> kind(static_cast<std::size_t>(nfam) + 1, Shares::kWorkedOut);
  for (int i = 1; i <= nfam; ++i) {
    if (c.first[i] - c.first[i - 1] != 1) continue;
    const std::array<int, 4>& cfg = c.cfg[c.first[i - 1]];
    bool at_most_two = true;
    for (int r = used.first[i - 1]; r < used.first[i]; ++r)
      at_most_two = at_most_two && copies(cfg, used.hap[r], x_chromosome) <= 2;
    if (!at_most_two) continue;
    kind[i] = Shares::kFixed;
    write_fixed_shares(c, i, used, byhap, x_chromosome, true, s);
  }
  return kind;
}


// Starting the workers and meeting them twice an iteration costs
// microseconds; a thread's share of an iteration should cost more than that.
// One thread per this many configurations, at most as many as there are.
constexpr long kConfigurationsPerThread = 4096;

}  // namespace

int family_thread_limit() {
#ifdef _OPENMP
  return omp_in_parallel() ? 1 : omp_get_max_threads();
#else
  return 1;
#endif
}

int family_threads(const CfgTable& c) {
  const int most = family_thread_limit();
  if (most <= 1) return 1;
  long configurations = 0;
  for (int i = 1; i <= c.n.hi(); ++i) configurations += c.n[i];
  return static_cast<int>(std::clamp<long>(configurations / kConfigurationsPerThread, 1, most));
}

namespace {

// Family i's total weight, its logarithm, and its posterior share of each
// used haplotype: the weights summed per haplotype in configuration order
// (a, b, c, d), divided by the total.  On the X chromosome the father's one
// haplotype (a = b) is counted once: a family holds three X chromosomes, not
// four.  post[1..H] is zero on entry and on return.
void family_posterior(const PackedConfigs& c, int i, const UsedHaplotypes& used, const ByHaplotype& byhap, CDRow p,
                      bool x_chromosome, Shares& kind, EStepScratch& s, std::vector<double>& post) {
  if (kind != Shares::kWorkedOut) {
    // One configuration: the total is its weight (0 + w = w).
    const auto [a, b, cc, d] = c.cfg[c.first[i - 1]];
    const double w = cfgweight(a, b, cc, d, p, x_chromosome);
    s.tot[i] = w;
    if (w > 0) s.logtot[i] = std::log(w);
    const Shares now = w > 0 ? Shares::kFixed : Shares::kFixedAtZero;
    if (now != kind) {
      write_fixed_shares(c, i, used, byhap, x_chromosome, w > 0, s);
      kind = now;
    }
    return;
  }
  double tot = 0.0;
  for (int j = c.first[i - 1]; j < c.first[i]; ++j) {
    const auto [a, b, cc, d] = c.cfg[j];
    const double w = cfgweight(a, b, cc, d, p, x_chromosome);
    tot = tot + w;
    post[a] += w;
    if (!x_chromosome) post[b] += w;
    post[cc] += w;
    post[d] += w;
  }
  s.tot[i] = tot;
  if (tot > 0) s.logtot[i] = std::log(tot);
  // A family with no weight adds nothing: its shares are +0, which leaves
  // every count (a sum of shares, all >= +0) as it is.
  const int* hap = used.hap.data();
  const int* slot = byhap.slot.data();
  double* share = s.share.data();
  double* sum = post.data();
  const int r0 = used.first[i - 1], r1 = used.first[i];
  if (tot > 0) {
    for (int r = r0; r < r1; ++r) {
      share[slot[r]] = sum[hap[r]] / tot;
      sum[hap[r]] = 0.0;
    }
  } else {
    for (int r = r0; r < r1; ++r) {
      share[slot[r]] = 0.0;
      sum[hap[r]] = 0.0;
    }
  }
}

// Runs of consecutive items 1..n, each costing about `grain` or more, where
// items 1..k cost upto(k) in all (upto(0) = 0): run r is cut[r] + 1 ..
// cut[r + 1].
template <class Upto>
std::vector<int> runs_of(int n, long grain, Upto upto) {
  std::vector<int> cut{0};
  for (int k = 1; k <= n; ++k)
    if (upto(k) - upto(cut.back()) >= grain || k == n) cut.push_back(k);
  return cut;
}

// Families' configurations and haplotypes' shares per chunk of work: a
// chunk should cost a few microseconds, well above the cost of taking it.
constexpr long kConfigurationsPerChunk = 256;
constexpr long kSharesPerChunk = 2048;

}  // namespace

// Each iteration is the E-step's posterior shares, family by family, and
// then the M-step's frequencies p, haplotype by haplotype, with the
// log-likelihood under the frequencies p had before.  The families'
// posteriors are independent, and so are the haplotypes' counts, each its
// families' shares added in family order; the log-likelihood is summed in
// family order in one piece.  So every sum is that of a sequential pass,
// however the threads share the chunks.
struct EmSteps::Impl {
  Impl(int H, double p0, UsedHaplotypes u, PackedConfigs packed, bool x)
      : used(std::move(u)), byhap(by_haplotype(H, used)), c(std::move(packed)), x_chromosome(x) {
    nfam = static_cast<int>(c.first.size()) - 1;
    s.tot.assign(static_cast<std::size_t>(nfam) + 1, 0.0);
    s.logtot.assign(static_cast<std::size_t>(nfam) + 1, 0.0);
    s.share.assign(used.hap.size(), 0.0);
    shares = fixed_shares(c, used, byhap, x_chromosome, s);
    family_run = runs_of(nfam, kConfigurationsPerChunk, [&](int i) { return c.first[i] + i; });
    haplotype_run = runs_of(H, kSharesPerChunk, [&](int k) { return byhap.first[k] + k; });
    r.p = dvector(1, H);
    for (int k = 1; k <= H; ++k) r.p[k] = p0;
  }
  const UsedHaplotypes used;
  const ByHaplotype byhap;
  const PackedConfigs c;
  const bool x_chromosome;
  int nfam = 0;
  EStepScratch s;
  std::vector<Shares> shares;  // [1..nfam] how each family's shares are had
  std::vector<int> family_run, haplotype_run;
  EmResult r;
  double L = 0.0, Lprev = 0.0;
};

EmSteps::EmSteps(int H, double p0, const CfgTable& c, bool x_chromosome)
    : impl_(std::make_unique<Impl>(H, p0, used_haplotypes(H, c), packed_configs(c), x_chromosome)) {}

EmSteps::EmSteps(int H, double p0, EmInput in, bool x_chromosome)
    : impl_(std::make_unique<Impl>(H, p0, UsedHaplotypes{std::move(in.used_first), std::move(in.used)},
                                   PackedConfigs{std::move(in.first), std::move(in.cfg)}, x_chromosome)) {}
EmSteps::~EmSteps() = default;

int EmSteps::haplotypes() const { return static_cast<int>(impl_->byhap.first.size()) - 1; }

std::uint32_t EmSteps::estep_chunks() const { return static_cast<std::uint32_t>(impl_->family_run.size() - 1); }

std::uint32_t EmSteps::mstep_chunks() const { return static_cast<std::uint32_t>(impl_->haplotype_run.size()); }

void EmSteps::estep(std::uint32_t k, std::vector<double>& post) {
  Impl& m = *impl_;
  for (int i = m.family_run[k] + 1; i <= m.family_run[k + 1]; ++i)
    family_posterior(m.c, i, m.used, m.byhap, m.r.p, m.x_chromosome, m.shares[i], m.s, post);
}

void EmSteps::mstep(std::uint32_t k) {
  Impl& m = *impl_;
  if (k == 0) {  // the log-likelihood
    m.L = 0.0;
    for (int i = 1; i <= m.nfam; ++i)
      if (m.s.tot[i] > 0) m.L = m.L + m.s.logtot[i];  // a family with no weight adds nothing
    return;
  }
  // Parental haplotypes per family: four, or three on the X chromosome.
  const double per_family = m.x_chromosome ? 3.0 : 4.0;
  for (int h = m.haplotype_run[k - 1] + 1; h <= m.haplotype_run[k]; ++h) {
    double a = 0.0;
    for (int e = m.byhap.first[h - 1]; e < m.byhap.first[h]; ++e) a += m.s.share[e];
    m.r.p[h] = (a / m.nfam) / per_family;
  }
}

bool EmSteps::iterated() {
  Impl& m = *impl_;
  ++m.r.iterations;
  m.r.converged = std::fabs(m.L - m.Lprev) < tol;
  m.Lprev = m.L;
  return !m.r.converged && m.r.iterations < maxiter;
}

EmResult EmSteps::result() { return std::move(impl_->r); }

EmResult emfreq(int H, double p0, const CfgTable& c, bool x_chromosome, Sink& out) {
  EmSteps em(H, p0, c, x_chromosome);
  const int threads = family_threads(c);
  std::vector<std::vector<double>> post(static_cast<std::size_t>(threads));  // per thread, [0..H]
  // Phase 2 it - 1 is iteration it's E-step, phase 2 it its M-step.
  run_phases(
      threads, [&](std::uint32_t phase) { return phase % 2 == 1 ? em.estep_chunks() : em.mstep_chunks(); },
      [&](std::uint32_t phase, std::uint32_t k, int t) {
        if (phase % 2 == 0) return em.mstep(k);
        std::vector<double>& mine = post[static_cast<std::size_t>(t)];
        if (mine.empty()) mine.assign(static_cast<std::size_t>(H) + 1, 0.0);
        em.estep(k, mine);
      },
      [&](std::uint32_t phase) { return phase % 2 == 1 || em.iterated(); });
  EmResult r = em.result();
  if (!r.converged) out.printf("%s", frozen::em_not_converged(maxiter).c_str());
  return r;
}

DVector cfgweights(const CfgTable& c, int i, CDRow p, bool x_chromosome) {
  DVector w = dvector(1, c.n[i]);
  for (int j = 1; j <= c.n[i]; ++j)
    w[j] = cfgweight(c.ff[i][j], c.fs[i][j], c.mf[i][j], c.ms[i][j], p, x_chromosome);
  return w;
}

namespace {

// keep_by_share into `kept`, emptied first.
void keep_by_share_into(CDRow w, int n, std::vector<int>& kept) {
  kept.clear();
  double tot = 0.0;
  for (int j = 1; j <= n; ++j) tot = tot + w[j];
  if (!(tot > 0)) return;
  for (int j = 1; j <= n; ++j)
    if (w[j] / tot > minpost) kept.push_back(j);
}

}  // namespace

std::vector<int> keep_by_share(CDRow w, int n) {
  std::vector<int> kept;
  kept.reserve(static_cast<std::size_t>(n));
  keep_by_share_into(w, n, kept);
  return kept;
}

std::vector<int> keep_by_rank(CDRow w, int n) {
  IVector idx = ivector(1, n);
  Quickindex(w, idx, n);
  std::vector<int> kept;
  for (int t = n; t >= 1 && t > n - maxcfg; --t) kept.push_back(idx[t]);
  return kept;
}

std::vector<int> keepcfg(const CfgTable& c, int i, CDRow p, bool x_chromosome) {
  const DVector w = cfgweights(c, i, p, x_chromosome);
  std::vector<int> kept = keep_by_share(w, c.n[i]);
  if (kept.empty()) kept = keep_by_rank(w, c.n[i]);
  return kept;
}

HapList haplist(const std::vector<std::vector<Quad>>& kept) {
  const int nfam = static_cast<int>(kept.size());
  IVector n = ivector(1, nfam);
  for (int i = 1; i <= nfam; ++i) n[i] = static_cast<int>(kept[i - 1].size());
  HapList h;
  h.cfg = cfgtable(n);
  std::unordered_map<std::int64_t, int> pos;
  std::vector<std::int64_t> ids;
  auto number = [&](std::int64_t id) {
    const auto [it, fresh] = pos.try_emplace(id, static_cast<int>(ids.size()) + 1);
    if (fresh) ids.push_back(id);
    return it->second;
  };
  for (int i = 1; i <= nfam; ++i) {
    for (int s = 1; s <= n[i]; ++s) {
      const Quad& q = kept[i - 1][s - 1];
      h.cfg.ff[i][s] = number(q[0]);
      h.cfg.fs[i][s] = number(q[1]);
      h.cfg.mf[i][s] = number(q[2]);
      h.cfg.ms[i][s] = number(q[3]);
    }
  }
  h.ids = lvector(1, static_cast<std::int64_t>(ids.size()));
  for (std::size_t k = 0; k < ids.size(); ++k) h.ids[k + 1] = ids[k];
  return h;
}

BlockKept estimate_block(const BlockConfigs& bc, Sink& out) {
  const CfgTable& c = bc.cfg;
  const EmResult em = emfreq(bc.nh, 1.0 / bc.nh, c, bc.x_chromosome, out);
  std::vector<std::vector<Quad>> kept(c.n.hi());
  // keepcfg family by family, its weights and positions in lists reused.  A
  // family of one configuration keeps it whatever its weight: its share is
  // w / w = 1 when w > 0, and the rank fallback keeps it when w = 0.
  std::vector<double> weight;
  std::vector<int> keep;
  for (int i = 1; i <= c.n.hi(); ++i) {
    const int n = c.n[i];
    if (n == 1) {
      keep.assign(1, 1);
    } else {
      weight.resize(static_cast<std::size_t>(n));
      for (int j = 1; j <= n; ++j)
        weight[static_cast<std::size_t>(j - 1)] =
            cfgweight(c.ff[i][j], c.fs[i][j], c.mf[i][j], c.ms[i][j], em.p, bc.x_chromosome);
      const CDRow w(weight.data(), 1, n);
      keep_by_share_into(w, n, keep);
      if (keep.empty()) keep = keep_by_rank(w, n);
    }
    kept[i - 1].reserve(keep.size());
    for (int j : keep) {
      const LVector& code = bc.hapcode;
      kept[i - 1].push_back(
          Quad{code[c.ff[i][j]], code[c.fs[i][j]], code[c.mf[i][j]], code[c.ms[i][j]]});
    }
  }
  HapList h = haplist(kept);
  return BlockKept{std::move(h.cfg), std::move(h.ids), em.iterations};
}

}  // namespace qt
