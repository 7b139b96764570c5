#include "estimation/joinblocks.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "haplotype/primitives.h"
#include "support/frozen_messages.h"
#include "support/phases.h"
#include "support/progress.h"
#include "support/sink.h"

namespace qt {
namespace {

// The join's candidates.  The product space (q - 1) * H + r is far larger
// than what occurs, so every product index that occurs in some family gets a
// compact slot 1..K; the EM runs over the slots.
struct Candidates {
  CfgTable cfg;                    // [family][(j - 1) * kb + l] slots
  std::vector<std::int64_t> prod;  // [slot - 1] product index
};

// Family i's candidates written as positions in the family's own list of
// the product indices it uses, in order of first use (over its candidates,
// then ff, fs, mf, ms), with that list.  The table is one thread's and
// grows, at most half full, with the most indices one family used so far;
// an entry belongs to the visit of a family it is stamped with, so no visit
// clears it.
class FamilyNumbering {
 public:
  void number(const CfgTable& cur, int H, const CfgTable& blk, int i, CfgTable& into,
              std::vector<std::int64_t>& list) {
    const std::uint64_t visit = ++visits_;
    const auto out = into.columns();
    const auto left = cur.columns(), right = blk.columns();
    int k = 0;
    for (int j = 1; j <= cur.n[i]; ++j) {
      for (int l = 1; l <= blk.n[i]; ++l) {
        ++k;
        for (int r = 0; r < 4; ++r) {
          const std::int64_t x = static_cast<std::int64_t>((*right[r])[i][l] - 1) * H + (*left[r])[i][j];
          std::size_t at = home(x);
          while (stamp_[at] == visit && key_[at] != x) at = (at + 1) & mask_;
          if (stamp_[at] != visit) {
            list.push_back(x);
            if (2 * list.size() > key_.size()) {
              grow(visit, list);  // enters x too
              at = home(x);
              while (key_[at] != x) at = (at + 1) & mask_;
            } else {
              enter(at, visit, x, static_cast<int>(list.size()));
            }
          }
          (*out[r])[i][k] = local_[at];
        }
      }
    }
  }

 private:
  std::size_t home(std::int64_t x) const {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  void enter(std::size_t at, std::uint64_t visit, std::int64_t x, int local) {
    stamp_[at] = visit;
    key_[at] = x;
    local_[at] = local;
  }
  // Twice the room, holding this visit's list again.
  void grow(std::uint64_t visit, const std::vector<std::int64_t>& list) {
    const std::size_t size = 2 * key_.size();
    key_.assign(size, 0);
    stamp_.assign(size, 0);
    local_.assign(size, 0);
    mask_ = size - 1;
    shift_ = 64 - std::countr_zero(size);
    for (std::size_t t = 0; t < list.size(); ++t) {
      std::size_t at = home(list[t]);
      while (stamp_[at] == visit) at = (at + 1) & mask_;
      enter(at, visit, list[t], static_cast<int>(t + 1));
    }
  }
  static constexpr std::size_t kFirstSize = 256;
  std::vector<std::int64_t> key_ = std::vector<std::int64_t>(kFirstSize);
  std::vector<std::uint64_t> stamp_ = std::vector<std::uint64_t>(kFirstSize, 0);
  std::vector<int> local_ = std::vector<int>(kFirstSize);
  std::size_t mask_ = kFirstSize - 1;
  int shift_ = 64 - std::countr_zero(kFirstSize);
  std::uint64_t visits_ = 0;
};

// Product index -> the first family that uses it, and then its slot:
// filled by the families side by side, so that the slots come out as one
// pass in family order would number them.  Open addressing, at most half
// full; 0 is no index (product indices are >= 1) and no family.
class FirstUse {
 public:
  // Room for n indices; the entries are cleared by clear(0 .. clear_chunks() - 1).
  void prepare(std::size_t n) {
    const std::size_t size = std::bit_ceil(std::max<std::size_t>(1024, 2 * n));
    if (size > capacity_) {
      key_ = std::make_unique<std::atomic<std::int64_t>[]>(size);
      first_ = std::make_unique<std::atomic<int>[]>(size);
      slot_ = std::make_unique<int[]>(size);
      capacity_ = size;
    }
    size_ = size;
    mask_ = size - 1;
    shift_ = 64 - std::countr_zero(size);
  }
  std::uint32_t clear_chunks() const { return static_cast<std::uint32_t>((size_ + kClearChunk - 1) / kClearChunk); }
  void clear(std::uint32_t k) {
    const std::size_t from = std::size_t{k} * kClearChunk, to = std::min(size_, from + kClearChunk);
    for (std::size_t at = from; at < to; ++at) {
      key_[at].store(0, std::memory_order_relaxed);
      first_[at].store(0, std::memory_order_relaxed);
    }
  }
  // Family i uses x: the entry of x, its first family the least so far.
  std::size_t note(std::int64_t x, int i) {
    std::size_t at = home(x);
    for (;;) {
      std::int64_t k = key_[at].load(std::memory_order_relaxed);
      if (k == 0 && key_[at].compare_exchange_strong(k, x, std::memory_order_relaxed)) break;
      if (k == x) break;  // there already, or another family entered it first
      at = (at + 1) & mask_;
    }
    int first = first_[at].load(std::memory_order_relaxed);
    while ((first == 0 || i < first) &&
           !first_[at].compare_exchange_weak(first, i, std::memory_order_relaxed)) {
    }
    return at;
  }
  int first(std::size_t at) const { return first_[at].load(std::memory_order_relaxed); }
  int& slot(std::size_t at) { return slot_[at]; }

 private:
  static constexpr std::size_t kClearChunk = std::size_t{1} << 15;
  std::size_t home(std::int64_t x) const {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  std::unique_ptr<std::atomic<std::int64_t>[]> key_;
  std::unique_ptr<std::atomic<int>[]> first_;
  std::unique_ptr<int[]> slot_;
  std::size_t capacity_ = 0, size_ = 0, mask_ = 0;
  int shift_ = 64;
};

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
// product indices correspond one to one, so the order is haplist's.  One
// pass in family order: the joins on one thread renumber so, and the joins
// on several threads number as it does, by phases (Joins).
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

// Candidates per chunk of a join's work per family: a chunk should cost a
// few microseconds, well above the cost of taking it.
constexpr long kCandidatesPerChunk = 256;

// The joins of blocks 2..NB onto block 1, one after another, as phases
// (support/phases.h) for the threads of one parallel region.  A join is
//   - numbering: each family lists the product indices its candidates use;
//   - rewriting: each family's candidates as slots, once the lists have
//     been merged in family order (between the phases, alone);
//   - the join EM's iterations, E-step and M-step (EmSteps);
//   - keeping: each family prunes its candidates and notes the least family
//     keeping each slot;
//   - ranking: each family ranks, in its order of first appearance, the kept
//     slots it is the least family to keep;
//   - renumbering: each family's kept candidates as haplotype numbers 1..H,
//     in order of first appearance over families, configurations and ff,
//     fs, mf, ms (the earlier families' ranked slots come first), and each
//     haplotype's link and frequency written by the family that ranked it
//     (on one thread the last two are one pass in family order: renumber).
// What the threads do side by side is per family or per haplotype, and
// everything numbered or summed over families is done in family order, so
// the joins are those of a sequential pass.  The step of a phase is kept
// by the phase's parity: a thread may still read the step of the phase it
// last took part in while the next phase's step is set.
class Joins {
 public:
  Joins(State& s, const std::vector<BlockKept>& blocks, std::vector<int>& iterations, Progress& progress,
        int threads)
      : s_(s), blocks_(blocks), iterations_(iterations), progress_(progress),
        side_by_side_(threads > 1), numbering_(static_cast<std::size_t>(threads)),
        post_(static_cast<std::size_t>(threads)) {
    start_join();
    plan(1, Step::kNumber, family_chunks());
  }

  std::uint32_t chunks(std::uint32_t phase) const { return plan_[phase % 2].chunks; }

  void work(std::uint32_t phase, std::uint32_t k, int t) {
    const BlockKept& blk = blocks_[static_cast<std::size_t>(b_)];
    switch (plan_[phase % 2].step) {
      case Step::kNumber:
        for (int i = run_[k] + 1; i <= run_[k + 1]; ++i)
          numbering_[static_cast<std::size_t>(t)].number(s_.cur, s_.H, blk.cfg, i, c_.cfg, used_[i - 1]);
        break;
      case Step::kClear:
        first_use_.clear(k);
        break;
      case Step::kNote:
        for (int i = run_[k] + 1; i <= run_[k + 1]; ++i) {
          std::vector<int>& at = slot_of_[i - 1];
          at.resize(used_[i - 1].size());
          for (std::size_t u = 0; u < at.size(); ++u) at[u] = static_cast<int>(first_use_.note(used_[i - 1][u], i));
        }
        break;
      case Step::kCount:
        for (int i = run_[k] + 1; i <= run_[k + 1]; ++i) {
          int n = 0;
          for (const int at : slot_of_[i - 1]) n += first_use_.first(static_cast<std::size_t>(at)) == i;
          fresh_[i] = n;
        }
        break;
      case Step::kPlace:
        // A family's new indices take the slots after the earlier families'
        // new ones, in the order the family first used them.
        for (int i = run_[k] + 1; i <= run_[k + 1]; ++i) {
          int next = fresh_[i - 1];
          for (std::size_t u = 0; u < slot_of_[i - 1].size(); ++u) {
            const auto at = static_cast<std::size_t>(slot_of_[i - 1][u]);
            if (first_use_.first(at) != i) continue;
            first_use_.slot(at) = ++next;
            c_.prod[static_cast<std::size_t>(next - 1)] = used_[i - 1][u];
            // Every slot is placed once: cleared here for the keeping.
            owner_[static_cast<std::size_t>(next)].store(0, std::memory_order_relaxed);
            rank_[static_cast<std::size_t>(next)] = 0;
          }
        }
        break;
      case Step::kRewrite: {
        const auto cols = c_.cfg.columns();
        for (int i = run_[k] + 1; i <= run_[k + 1]; ++i) {
          std::vector<int>& to = slot_of_[i - 1];
          for (int& at : to) at = first_use_.slot(static_cast<std::size_t>(at));
          for (IMatrix* col : cols)
            for (int j = 1; j <= c_.cfg.n[i]; ++j) (*col)[i][j] = to[static_cast<std::size_t>((*col)[i][j] - 1)];
          // The EM's input: the family's slots in order of first use are its
          // list in that order, and its candidates packed.
          std::copy(to.begin(), to.end(), input_.used.begin() + input_.used_first[static_cast<std::size_t>(i - 1)]);
          auto packed = input_.cfg.begin() + input_.first[static_cast<std::size_t>(i - 1)];
          for (int j = 1; j <= c_.cfg.n[i]; ++j)
            *packed++ = {c_.cfg.ff[i][j], c_.cfg.fs[i][j], c_.cfg.mf[i][j], c_.cfg.ms[i][j]};
          // Freed here, side by side, rather than all by one thread.
          std::vector<int>().swap(to);
          std::vector<std::int64_t>().swap(used_[i - 1]);
        }
        break;
      }
      case Step::kEStep: {
        std::vector<double>& post = post_[static_cast<std::size_t>(t)];
        const auto need = static_cast<std::size_t>(em_->haplotypes()) + 1;
        if (post.size() < need) post.resize(need, 0.0);  // zeros, and left so by every E-step
        em_->estep(k, post);
        break;
      }
      case Step::kMStep:
        em_->mstep(k);
        break;
      case Step::kKeep: {
        const auto cols = std::as_const(c_.cfg).columns();
        for (int i = run_[k] + 1; i <= run_[k + 1]; ++i) {
          kept_[i - 1] = keep_joined(c_, i, p_, s_.x_chromosome, s_.cur.n[i], blk.cfg.n[i]);
          if (!side_by_side_) continue;  // renumbered in one pass (renumber)
          for (const int j : kept_[i - 1])
            for (const IMatrix* col : cols) {
              std::atomic<int>& least = owner_[static_cast<std::size_t>((*col)[i][j])];
              int o = least.load(std::memory_order_relaxed);
              while ((o == 0 || i < o) && !least.compare_exchange_weak(o, i, std::memory_order_relaxed)) {
              }
            }
        }
        break;
      }
      case Step::kRank: {
        const auto cols = std::as_const(c_.cfg).columns();
        for (int i = run_[k] + 1; i <= run_[k + 1]; ++i) {
          int n = 0;
          for (const int j : kept_[i - 1])
            for (const IMatrix* col : cols) {
              const auto slot = static_cast<std::size_t>((*col)[i][j]);
              if (owner_[slot].load(std::memory_order_relaxed) == i && rank_[slot] == 0) rank_[slot] = ++n;
            }
          fresh_[i] = n;
        }
        break;
      }
      case Step::kRenumber: {
        const auto from = std::as_const(c_.cfg).columns();
        const auto into = next_.columns();
        const int H0 = s_.H;
        for (int i = run_[k] + 1; i <= run_[k + 1]; ++i) {
          const std::vector<int>& kept = kept_[i - 1];
          for (std::size_t s = 0; s < kept.size(); ++s)
            for (int r = 0; r < 4; ++r) {
              const int slot = (*from[r])[i][kept[s]];
              const int o = owner_[static_cast<std::size_t>(slot)].load(std::memory_order_relaxed);
              const int h = fresh_[o - 1] + rank_[static_cast<std::size_t>(slot)];
              (*into[r])[i][static_cast<int>(s) + 1] = h;
              if (o != i) continue;
              // Haplotype h is slot's product index (q - 1) * H0 + left.
              const std::int64_t x = c_.prod[static_cast<std::size_t>(slot - 1)];
              const std::int64_t q = (x - 1) / H0 + 1;
              links_.left[static_cast<std::size_t>(h - 1)] = static_cast<int>(x - (q - 1) * H0);
              links_.right[static_cast<std::size_t>(h - 1)] = static_cast<int>(q);
              freq[h] = p_[slot];
            }
          std::vector<int>().swap(kept_[i - 1]);
        }
        break;
      }
    }
  }

  // Whether another phase follows; the frequencies of the last join's EM
  // are in freq once none does.
  bool finish(std::uint32_t phase) {
    switch (plan_[phase % 2].step) {
      case Step::kNumber: {
        std::size_t listed = 0;
        for (const auto& u : used_) listed += u.size();
        first_use_.prepare(listed);
        plan(phase + 1, Step::kClear, first_use_.clear_chunks());
        return true;
      }
      case Step::kClear:
        plan(phase + 1, Step::kNote, family_chunks());
        return true;
      case Step::kNote:
        fresh_.assign(used_.size() + 1, 0);
        plan(phase + 1, Step::kCount, family_chunks());
        return true;
      case Step::kCount:
        // fresh_[i]: the new indices of families 1..i.
        for (std::size_t i = 1; i < fresh_.size(); ++i) fresh_[i] += fresh_[i - 1];
        c_.prod.assign(static_cast<std::size_t>(fresh_.back()), 0);
        if (c_.prod.size() + 1 > slot_capacity_) {
          slot_capacity_ = std::bit_ceil(c_.prod.size() + 1);
          owner_ = std::make_unique<std::atomic<int>[]>(slot_capacity_);
          rank_ = std::make_unique<int[]>(slot_capacity_);
        }
        input_.used_first.assign(1, 0);
        for (const auto& u : slot_of_) input_.used_first.push_back(input_.used_first.back() + static_cast<int>(u.size()));
        input_.used.assign(static_cast<std::size_t>(input_.used_first.back()), 0);
        plan(phase + 1, Step::kPlace, family_chunks());
        return true;
      case Step::kPlace:
        plan(phase + 1, Step::kRewrite, family_chunks());
        return true;
      case Step::kRewrite: {
        const int Hb = static_cast<int>(blocks_[static_cast<std::size_t>(b_)].list.hi());
        const double p0 = 1.0 / static_cast<double>(static_cast<std::int64_t>(s_.H) * Hb);
        em_ = std::make_unique<EmSteps>(static_cast<int>(c_.prod.size()), p0, std::move(input_), s_.x_chromosome);
        input_ = EmInput{};
        plan(phase + 1, Step::kEStep, em_->estep_chunks());
        return true;
      }
      case Step::kEStep:
        plan(phase + 1, Step::kMStep, em_->mstep_chunks());
        return true;
      case Step::kMStep: {
        if (em_->iterated()) {
          plan(phase + 1, Step::kEStep, em_->estep_chunks());
          return true;
        }
        EmResult em = em_->result();
        em_.reset();
        if (!em.converged) Sink::standard().printf("%s", frozen::em_not_converged(maxiter).c_str());
        iterations_.push_back(em.iterations);
        p_ = std::move(em.p);
        kept_.assign(used_.size(), {});
        plan(phase + 1, Step::kKeep, family_chunks());
        return true;
      }
      case Step::kKeep: {
        if (!side_by_side_) {
          renumber_in_one_pass();
          return next_join(phase);
        }
        const int nfam = static_cast<int>(kept_.size());
        IVector n = ivector(1, nfam);
        for (int i = 1; i <= nfam; ++i) n[i] = static_cast<int>(kept_[i - 1].size());
        next_ = cfgtable(n);
        fresh_.assign(kept_.size() + 1, 0);
        plan(phase + 1, Step::kRank, family_chunks());
        return true;
      }
      case Step::kRank: {
        // fresh_[i]: the haplotypes ranked by families 1..i.
        for (std::size_t i = 1; i < fresh_.size(); ++i) fresh_[i] += fresh_[i - 1];
        const auto H = static_cast<std::size_t>(fresh_.back());
        links_.left.assign(H, 0);
        links_.right.assign(H, 0);
        freq = dvector(1, static_cast<std::int64_t>(H));
        plan(phase + 1, Step::kRenumber, family_chunks());
        return true;
      }
      case Step::kRenumber:
        s_.H = fresh_.back();
        s_.cur = std::move(next_);
        s_.links.push_back(std::move(links_));
        links_ = Links{};
        return next_join(phase);
    }
    return false;
  }

  DVector freq;

 private:
  enum class Step { kNumber, kClear, kNote, kCount, kPlace, kRewrite, kEStep, kMStep, kKeep, kRank, kRenumber };
  struct Plan {
    Step step = Step::kNumber;
    std::uint32_t chunks = 0;
  };

  // After join b_: the next join's first phase, if a join follows.
  bool next_join(std::uint32_t phase) {
    progress_.update(b_);  // finish() runs on one thread at a time
    ++b_;
    if (b_ >= static_cast<int>(blocks_.size())) return false;
    start_join();
    plan(phase + 1, Step::kNumber, family_chunks());
    return true;
  }

  // The joins on one thread: the kept candidates renumbered, and the join's
  // links and frequencies, in one pass.
  void renumber_in_one_pass() {
    Renumbered h = renumber(c_, kept_);
    const int H0 = s_.H;
    const int H = static_cast<int>(h.slot.size());
    Links links;
    links.left.resize(H);
    links.right.resize(H);
    freq = dvector(1, H);
    for (int k = 1; k <= H; ++k) {
      const int slot = h.slot[k - 1];
      const std::int64_t x = c_.prod[slot - 1];
      const std::int64_t q = (x - 1) / H0 + 1;
      links.left[k - 1] = static_cast<int>(x - (q - 1) * H0);
      links.right[k - 1] = static_cast<int>(q);
      freq[k] = p_[slot];
    }
    s_.H = H;
    s_.cur = std::move(h.cfg);
    s_.links.push_back(std::move(links));
  }

  void plan(std::uint32_t phase, Step step, std::uint32_t chunks) { plan_[phase % 2] = Plan{step, chunks}; }
  std::uint32_t family_chunks() const { return static_cast<std::uint32_t>(run_.size() - 1); }

  // Join b_ (block b_ + 1 onto the haplotypes so far): its candidates'
  // table, and runs of families of about kCandidatesPerChunk candidates.
  void start_join() {
    const CfgTable& blk = blocks_[static_cast<std::size_t>(b_)].cfg;
    const int nfam = static_cast<int>(s_.cur.n.hi());
    IVector n = ivector(1, nfam);
    for (int i = 1; i <= nfam; ++i) n[i] = s_.cur.n[i] * blk.n[i];
    c_ = Candidates{cfgtable(n), {}};
    input_ = EmInput{};
    input_.first.assign(1, 0);
    for (int i = 1; i <= nfam; ++i) input_.first.push_back(input_.first.back() + n[i]);
    input_.cfg.resize(static_cast<std::size_t>(input_.first.back()));
    run_.assign(1, 0);
    long since = 0;
    for (int i = 1; i <= nfam; ++i) {
      since += n[i] + 1;
      if (since >= kCandidatesPerChunk || i == nfam) {
        run_.push_back(i);
        since = 0;
      }
    }
    used_.assign(static_cast<std::size_t>(nfam), {});
    slot_of_.assign(static_cast<std::size_t>(nfam), {});
  }

  State& s_;
  const std::vector<BlockKept>& blocks_;
  std::vector<int>& iterations_;
  Progress& progress_;
  int b_ = 1;  // this join adds blocks_[b_]
  const bool side_by_side_;  // the renumbering as phases (on one thread: renumber)
  Plan plan_[2];
  Candidates c_;
  std::vector<int> run_;                        // runs of families: run_[r] + 1 .. run_[r + 1]
  std::vector<std::vector<std::int64_t>> used_;  // [i - 1]: family i's product indices, in order of first use
  std::vector<std::vector<int>> slot_of_;       // [i - 1][local - 1]: their entries in first_use_, then slots
  FirstUse first_use_;
  EmInput input_;  // the join EM's families, made while the candidates are rewritten
  std::vector<int> fresh_;  // [i]: new indices of families 1..i
  std::unique_ptr<EmSteps> em_;
  DVector p_;                            // the join EM's frequencies
  std::vector<std::vector<int>> kept_;   // [i - 1]
  // Per slot 1..K: the least family keeping it (0: none yet), and its rank
  // among the slots that family is the least to keep.
  std::unique_ptr<std::atomic<int>[]> owner_;
  std::unique_ptr<int[]> rank_;
  std::size_t slot_capacity_ = 0;
  CfgTable next_;  // the kept candidates as haplotypes 1..H
  Links links_;
  std::vector<FamilyNumbering> numbering_;  // per thread
  std::vector<std::vector<double>> post_;   // per thread
};

// The alleles of the joined haplotypes over all T markers: every block's
// code list decoded once, then each haplotype's codes followed back
// through the joins, the last block first.  Haplotypes are followed side
// by side when the alleles fit the table's bytes (a wider allele turns the
// whole table wide, which one thread must do).
constexpr std::int64_t kAllelesSideBySide = 1 << 16;  // haplotypes x markers worth the threads

AlleleTable joined_alleles(const State& s, const std::vector<BlockKept>& blocks, CIRow bounds, CIRow numall,
                           int T) {
  const int NB = static_cast<int>(blocks.size());
  const bool threads = family_thread_limit() > 1 && std::int64_t{s.H} * T >= kAllelesSideBySide;
  std::vector<std::vector<int>> digits(static_cast<std::size_t>(NB));  // [b - 1][(q - 1) n + m - 1]
  int widest = 0;
#pragma omp parallel for schedule(dynamic, 1) reduction(max : widest) if (threads)
  for (int b = 1; b <= NB; ++b) {
    const BlockKept& blk = blocks[b - 1];
    const int first = bounds[b] + 1, n = bounds[b + 1] - bounds[b];
    const int Hb = static_cast<int>(blk.list.hi());
    IVector code = ivector(1, n);
    const CIRow radix(numall.first() + (first - numall.lo()), 1, n);
    std::vector<int>& d = digits[b - 1];
    d.assign(static_cast<std::size_t>(Hb) * n, 0);
    for (int q = 1; q <= Hb; ++q) {
      Arrayindex(blk.list[q], code, n, radix);
      for (int m = 1; m <= n; ++m) {
        d[static_cast<std::size_t>(q - 1) * n + m - 1] = code[m];
        widest = std::max(widest, code[m]);
      }
    }
  }
  AlleleTable alleles(s.H, T);
  const bool side_by_side = threads && widest <= 255;
#pragma omp parallel for schedule(static) if (side_by_side)
  for (int k = 1; k <= s.H; ++k) {
    int h = k;  // haplotype k's ancestor among the haplotypes after join b - 1
    for (int b = NB; b >= 1; --b) {
      const int first = bounds[b] + 1, n = bounds[b + 1] - bounds[b];
      const Links* link = b >= 2 ? &s.links[b - 2] : nullptr;
      const int q = link != nullptr ? link->right[h - 1] : h;
      const int* d = digits[b - 1].data() + static_cast<std::size_t>(q - 1) * n;
      for (int m = 0; m < n; ++m) alleles.set(k, first + m, d[m]);
      if (link != nullptr) h = link->left[h - 1];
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
    // The first join's candidates tell whether the joins are worth the
    // threads: a few thousand are.
    std::int64_t candidates = 0;
    for (int i = 1; i <= s.cur.n.hi(); ++i) candidates += std::int64_t{s.cur.n[i]} * blocks[1].cfg.n[i];
    const int threads = candidates >= 4 * kCandidatesPerChunk ? family_thread_limit() : 1;
    Joins joins(s, blocks, iterations, progress, threads);
    run_phases(
        threads, [&](std::uint32_t phase) { return joins.chunks(phase); },
        [&](std::uint32_t phase, std::uint32_t k, int t) { joins.work(phase, k, t); },
        [&](std::uint32_t phase) { return joins.finish(phase); });
    freq = std::move(joins.freq);
  }
  double sum = 0.0;
  for (int k = 1; k <= s.H; ++k) sum = sum + freq[k];
  for (int k = 1; k <= s.H; ++k) freq[k] = freq[k] / sum;
  AlleleTable alleles = joined_alleles(s, blocks, bounds, numall, T);
  return HapTable{s.H, std::move(alleles), std::move(freq), std::move(s.cur)};
}

}  // namespace qt
