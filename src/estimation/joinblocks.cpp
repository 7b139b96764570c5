#include "estimation/joinblocks.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "haplotype/primitives.h"
#include "support/progress.h"

namespace qt {
namespace {

// Product index -> slot, by open addressing: the joins look up every
// candidate's four product indices, millions per join on large samples.
class SlotMap {
 public:
  // The slot of x, numbering a new x next (slots 1, 2, ... in order of first
  // lookup); `fresh` tells whether x was new.
  int slot(std::int64_t x, bool& fresh) {
    if (2 * (count_ + 1) > keys_.size()) grow();
    std::size_t at = home(x);
    while (keys_[at] != kEmpty) {
      if (keys_[at] == x) {
        fresh = false;
        return slots_[at];
      }
      at = (at + 1) & mask_;
    }
    keys_[at] = x;
    slots_[at] = static_cast<int>(++count_);
    fresh = true;
    return slots_[at];
  }

 private:
  static constexpr std::int64_t kEmpty = -1;  // product indices are >= 1
  std::size_t home(std::int64_t x) const {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  void grow() {
    std::vector<std::int64_t> keys = std::move(keys_);
    std::vector<int> slots = std::move(slots_);
    const std::size_t size = keys.empty() ? 1024 : 2 * keys.size();
    keys_.assign(size, kEmpty);
    slots_.assign(size, 0);
    mask_ = size - 1;
    shift_ = 64 - std::countr_zero(size);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == kEmpty) continue;
      std::size_t at = home(keys[i]);
      while (keys_[at] != kEmpty) at = (at + 1) & mask_;
      keys_[at] = keys[i];
      slots_[at] = slots[i];
    }
  }
  std::vector<std::int64_t> keys_;
  std::vector<int> slots_;
  std::size_t count_ = 0, mask_ = 0;
  int shift_ = 64;
};

// The join's candidates.  The product space (q - 1) * H + r is far larger
// than what occurs, so every product index that occurs in some family gets a
// compact slot 1..K; the EM runs over the slots.
struct Candidates {
  CfgTable cfg;                    // [family][(j - 1) * kb + l] slots
  std::vector<std::int64_t> prod;  // [slot - 1] product index
};

Candidates candidates(const CfgTable& cur, int H, const CfgTable& blk) {
  const int nfam = static_cast<int>(cur.n.hi());
  IVector n = ivector(1, nfam);
  for (int i = 1; i <= nfam; ++i) n[i] = cur.n[i] * blk.n[i];
  Candidates c;
  c.cfg = cfgtable(n);
  SlotMap slots;
  auto slot_of = [&](int r, int q) {
    const std::int64_t x = static_cast<std::int64_t>(q - 1) * H + r;
    bool fresh = false;
    const int k = slots.slot(x, fresh);
    if (fresh) c.prod.push_back(x);
    return k;
  };
  const auto into = c.cfg.columns();
  const auto left = cur.columns(), right = blk.columns();
  for (int i = 1; i <= nfam; ++i) {
    int k = 0;
    for (int j = 1; j <= cur.n[i]; ++j) {
      for (int l = 1; l <= blk.n[i]; ++l) {
        ++k;
        // Slots are numbered in column order ff, fs, mf, ms.
        for (int r = 0; r < 4; ++r) (*into[r])[i][k] = slot_of((*left[r])[i][j], (*right[r])[i][l]);
      }
    }
  }
  return c;
}

// Family i's kept candidates under the join-EM frequencies p.
std::vector<int> keep_joined(const Candidates& c, int i, CDRow p, bool x_chromosome, int nj, int kb) {
  const DVector w = cfgweights(c.cfg, i, p, x_chromosome);
  std::vector<int> kept = keep_by_share(w, c.cfg.n[i]);
  if (kept.empty()) kept = keep_by_rank_joined(w, nj, kb);
  return kept;
}

// The kept candidates renumbered 1..H in order of first appearance (over
// families, then configurations, then ff, fs, mf, ms), as haplist numbers
// product indices; slot[k] is haplotype k's candidate slot.  Slots and
// product indices correspond one to one, so the order is haplist's.
struct Renumbered {
  CfgTable cfg;
  std::vector<int> slot;  // [k - 1]
};

Renumbered renumber(const Candidates& c, const std::vector<std::vector<int>>& kept) {
  const int nfam = static_cast<int>(kept.size());
  IVector n = ivector(1, nfam);
  for (int i = 1; i <= nfam; ++i) n[i] = static_cast<int>(kept[i - 1].size());
  Renumbered out;
  out.cfg = cfgtable(n);
  std::vector<int> number(c.prod.size() + 1, 0);
  auto next = [&](int slot) {
    int& k = number[slot];
    if (k == 0) {
      out.slot.push_back(slot);
      k = static_cast<int>(out.slot.size());
    }
    return k;
  };
  const auto from = c.cfg.columns();
  const auto into = out.cfg.columns();
  for (int i = 1; i <= nfam; ++i)
    for (int s = 1; s <= n[i]; ++s)
      for (int r = 0; r < 4; ++r) (*into[r])[i][s] = next((*from[r])[i][kept[i - 1][s - 1]]);
  return out;
}

// How each join formed its haplotypes: haplotype k after join b is haplotype
// left[k - 1] of the haplotypes before it, extended over block b + 1 by that
// block's code at position right[k - 1] of its list.  The alleles are
// decoded once, after the last join.
struct Links {
  std::vector<int> left, right;
};

struct State {
  bool x_chromosome = false;  // the fathers carry one haplotype
  int H = 0;
  CfgTable cur;
  std::vector<Links> links;  // [b - 1]: join b
};

// Joins block b + 1 onto s; returns the join-EM frequency of every new
// haplotype (used for the last join only).
DVector join(State& s, const BlockKept& blk, std::vector<int>& iterations) {
  const int Hb = static_cast<int>(blk.list.hi());
  const Candidates c = candidates(s.cur, s.H, blk.cfg);
  const double p0 = 1.0 / static_cast<double>(static_cast<std::int64_t>(s.H) * Hb);
  const EmResult em = emfreq(static_cast<int>(c.prod.size()), p0, c.cfg, s.x_chromosome);
  iterations.push_back(em.iterations);

  const int nfam = static_cast<int>(s.cur.n.hi());
  std::vector<std::vector<int>> kept(nfam);
  // Each family keeps its candidates on its own; they are numbered in
  // family order after.
  const int threads = family_threads(c.cfg);
#pragma omp parallel for schedule(dynamic, 64) if (threads > 1) num_threads(threads)
  for (int i = 1; i <= nfam; ++i) kept[i - 1] = keep_joined(c, i, em.p, s.x_chromosome, s.cur.n[i], blk.cfg.n[i]);
  Renumbered h = renumber(c, kept);

  const int H0 = s.H;
  const int H = static_cast<int>(h.slot.size());
  Links links;
  links.left.resize(H);
  links.right.resize(H);
  DVector freq = dvector(1, H);
  for (int k = 1; k <= H; ++k) {
    const int slot = h.slot[k - 1];
    const std::int64_t x = c.prod[slot - 1];
    const std::int64_t q = (x - 1) / H0 + 1;
    links.left[k - 1] = static_cast<int>(x - (q - 1) * H0);
    links.right[k - 1] = static_cast<int>(q);
    freq[k] = em.p[slot];
  }
  s.H = H;
  s.cur = std::move(h.cfg);
  s.links.push_back(std::move(links));
  return freq;
}

// The alleles of the joined haplotypes over all T markers: every block's
// code list decoded once, then each haplotype's codes followed back
// through the joins, the last block first.
AlleleTable joined_alleles(const State& s, const std::vector<BlockKept>& blocks, CIRow bounds, CIRow numall,
                           int T) {
  const int NB = static_cast<int>(blocks.size());
  AlleleTable alleles(s.H, T);
  std::vector<int> at(s.H);  // [k - 1]: haplotype k's ancestor among the haplotypes after join b - 1
  for (int k = 1; k <= s.H; ++k) at[k - 1] = k;
  std::vector<int> digits;
  IVector code;
  for (int b = NB; b >= 1; --b) {
    const BlockKept& blk = blocks[b - 1];
    const int first = bounds[b] + 1, n = bounds[b + 1] - bounds[b];
    const int Hb = static_cast<int>(blk.list.hi());
    if (code.empty_handle() || code.hi() < n) code = ivector(1, n);
    const CIRow radix(numall.first() + (first - numall.lo()), 1, n);
    digits.assign(static_cast<std::size_t>(Hb) * n, 0);
    for (int q = 1; q <= Hb; ++q) {
      Arrayindex(blk.list[q], code, n, radix);
      for (int m = 1; m <= n; ++m) digits[static_cast<std::size_t>(q - 1) * n + m - 1] = code[m];
    }
    const Links* link = b >= 2 ? &s.links[b - 2] : nullptr;
    for (int k = 1; k <= s.H; ++k) {
      const int h = at[k - 1];
      const int q = link != nullptr ? link->right[h - 1] : h;
      const int* d = digits.data() + static_cast<std::size_t>(q - 1) * n;
      for (int m = 0; m < n; ++m) alleles.set(k, first + m, d[m]);
      if (link != nullptr) at[k - 1] = link->left[h - 1];
    }
  }
  return alleles;
}

}  // namespace

std::vector<int> keep_by_rank_joined(CDRow w, int nj, int kb) {
  const int N = nj * kb;
  DVector v = dvector(1, N);
  for (int j = 1; j <= nj; ++j)
    for (int l = 1; l <= kb; ++l) v[(l - 1) * nj + j] = w[(j - 1) * kb + l];
  std::vector<int> kept = keep_by_rank(v, N);
  for (int& pos : kept) {
    const int l = (pos - 1) / nj + 1;
    const int j = pos - (l - 1) * nj;
    pos = (j - 1) * kb + l;
  }
  return kept;
}

HapTable joinblocks(const std::vector<BlockKept>& blocks, CIRow bounds, CIRow numall, int T, bool x_chromosome,
                    std::vector<int>& iterations) {
  const int NB = static_cast<int>(blocks.size());
  State s;
  s.x_chromosome = x_chromosome;
  s.H = static_cast<int>(blocks[0].list.hi());
  s.cur = copy(blocks[0].cfg);
  DVector freq;
  if (NB == 1) {
    EmResult em = emfreq(s.H, 1.0 / s.H, s.cur, s.x_chromosome);
    iterations.push_back(em.iterations);
    freq = std::move(em.p);
  }
  if (NB >= 2) {
    Progress progress("estimation: joins", NB - 1);
    for (int b = 1; b <= NB - 1; ++b) {
      freq = join(s, blocks[b], iterations);
      progress.update(b);
    }
  }
  double sum = 0.0;
  for (int k = 1; k <= s.H; ++k) sum = sum + freq[k];
  for (int k = 1; k <= s.H; ++k) freq[k] = freq[k] / sum;
  AlleleTable alleles = joined_alleles(s, blocks, bounds, numall, T);
  return HapTable{s.H, std::move(alleles), std::move(freq), std::move(s.cur)};
}

}  // namespace qt
