// Compatible configuration enumeration on one marker block: per marker the
// pairs of parental genotypes that explain every child, the parental
// completions (one pair per marker), and for each completion the child-1
// completions that fix each parent's phase, with the markers where child 1
// leaves the phase open expanded into phase patterns.
#include <algorithm>
#include <new>

#include "estimation/block_codes.h"
#include "estimation/enumerate.h"
#include "haplotype/primitives.h"
#include "support/fail.h"
#include "support/frozen_messages.h"
#include "support/out_of_memory.h"

namespace qt {
namespace {

using Code = std::int64_t;

// A compatible pair of parental genotypes at one marker, each ordered.
struct ParentPair {
  int fs, fl, ms, ml;
};
// A genotype child 1 can have at one marker, smaller allele first.
struct ChildPair {
  int s, l;
};
// Every family's parental pairs of a block in one list, family after
// family and marker after marker: family i's at marker m are pairs[start[o +
// m - 1]] .. pairs[start[o + m] - 1], o = (i - 1) n_b.  One list for the
// block, where a pair of lists a family made two allocations a family.
struct BlockLists {
  std::vector<ParentPair> pairs;
  std::vector<std::size_t> start;  // [0..families n_b]
};
// Family i's part of them.
struct MarkerLists {
  const ParentPair* pairs;
  const std::size_t* start;  // [0..n_b], the block's start from family i's first marker
  std::size_t size(int m) const { return start[m] - start[m - 1]; }
  const ParentPair& at(int m, int j) const { return pairs[start[m - 1] + static_cast<std::size_t>(j)]; }
};
MarkerLists family_lists(const BlockLists& l, const BlockGenotypes& g, int i) {
  return {l.pairs.data(), l.start.data() + static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(g.nmark)};
}

// The genotypes (x, y) that a person typed (g1, g2), ordered, can have at a
// marker with K alleles: x over {g1}, or 0..K-1 when g1 is missing (outer
// loop); y over {g2}, or when g2 is missing x..K-1 if g1 is missing too and
// 0..K-1 otherwise (inner loop).
template <class Visit>
void for_each_candidate(int g1, int g2, int K, Visit visit) {
  const int xlo = g1 != -1 ? g1 : 0, xhi = g1 != -1 ? g1 : K - 1;
  for (int x = xlo; x <= xhi; ++x) {
    const int ylo = g2 != -1 ? g2 : (g1 == -1 ? x : 0);
    const int yhi = g2 != -1 ? g2 : K - 1;
    for (int y = ylo; y <= yhi; ++y) visit(x, y);
  }
}

// The digits of the next number in the mixed radix L[1..n], digit 1 the
// least significant: counting 0, 1, 2, ... so gives Arrayindex of each.
void next_digits(IRow d, CIRow L, int n) {
  for (int m = 1; m <= n; ++m) {
    if (++d[m] < L[m]) return;
    d[m] = 0;
  }
}

[[noreturn]] void family_too_large(const BlockGenotypes& g, int i) {
  fail(block_label(g) + ": family " + std::to_string(i) +
       " has more compatible configurations than one table row can hold; use a smaller block");
}

// The bytes a block's configuration lists hold, charged against its budget
// as the lists grow and given back when the lists are gone.
class ListCharge {
 public:
  explicit ListCharge(const BlockGenotypes& g) : g_(g) {}
  ~ListCharge() {
    if (g_.budget != nullptr && g_.budget->held != nullptr) g_.budget->held->fetch_sub(bytes_);
  }
  ListCharge(const ListCharge&) = delete;
  ListCharge& operator=(const ListCharge&) = delete;

  // Family i's lists grow by `bytes`.
  void add(int i, std::int64_t bytes) {
    const ConfigBudget* b = g_.budget;
    if (b == nullptr) return;
    bytes_ += bytes;
    if (b->block > 0 && bytes_ > b->block)
      fail(block_label(g_) + ": family " + std::to_string(i) +
           ": the compatible configurations of the block need more than the " + shown_size(b->block) +
           " they may use (a third of " + b->origin + "); use a smaller block");
    if (b->held == nullptr) return;
    const std::int64_t all = b->held->fetch_add(bytes) + bytes;
    if (b->shared > 0 && all > b->shared) throw GiveWay{};
  }

 private:
  const BlockGenotypes& g_;
  std::int64_t bytes_ = 0;
};

// Testing every pair of parental genotypes at one marker costs the product of
// the two parents' candidate counts: K(K+1)/2 each for an untyped parent at a
// marker of K alleles.  Past this many a family would take hours alone.
constexpr std::int64_t kMaxParentalPairs = std::int64_t{1} << 26;

std::int64_t candidate_count(int g1, int g2, int K) {
  if (g1 != -1 && g2 != -1) return 1;
  if (g1 == -1 && g2 == -1) return std::int64_t{K} * (std::int64_t{K} + 1) / 2;
  return K;
}

[[noreturn]] void family_out_of_memory(const BlockGenotypes& g, int i) {
  fail(block_label(g) + ": family " + std::to_string(i) +
       ": out of memory while listing its compatible configurations; use a smaller block");
}

// a * b + n, or -1 once it passes kMaxConfigs.
Code capped(Code a, Code b, Code n = 0) {
  Code r = 0;
  if (__builtin_mul_overflow(a, b, &r) || __builtin_add_overflow(r, n, &r) || r > kMaxConfigs) return -1;
  return r;
}

void check_code_range(const BlockGenotypes& g) {
  Code p = 1;
  for (int m = 1; m <= g.nmark; ++m) {
    if (__builtin_mul_overflow(p, Code{g.nall[m]}, &p)) {
      fail(block_label(g) +
           ": the allele counts multiply to more than a 64-bit haplotype code can hold; use a smaller block");
    }
  }
}

// Child k's genotype at marker m as it is matched against parents whose
// father passes allele `paternal`.  A son on the X chromosome is written with
// his one allele (from his mother) twice and has nothing from his father: he
// is matched as (paternal, his allele), which the father always explains,
// so that only his mother must account for his allele.  A son not typed is
// (-1, paternal).
ChildPair child_genotype(const BlockGenotypes& g, int i, int k, int m, int paternal) {
  const int c1 = g.child1[i][k][m], c2 = g.child2[i][k][m];
  if (!g.is_son(i, k)) return {c1, c2};
  return {std::min(paternal, c2), std::max(paternal, c2)};
}

// Two untyped parents at a marker of 2^31 - 1 alleles pass 2^63: such a
// product (`past`) is shown as its two factors.
[[noreturn]] void too_many_pairs(const BlockGenotypes& g, int i, int m, std::int64_t father, std::int64_t mother,
                                 bool past, std::int64_t pairs) {
  fail(block_label(g) + ": family " + std::to_string(i) + " at marker " + std::to_string(g.first + m - 1) +
       ": its parents' missing genotypes at a marker of " + std::to_string(g.nall[m]) + " alleles leave " +
       (past ? std::to_string(father) + " x " + std::to_string(mother) : std::to_string(pairs)) +
       " genotype pairs to test, more than " + std::to_string(kMaxParentalPairs) +
       "; type the parents or merge rare alleles of this marker");
}

// Appends to `list` the parental genotype pairs of family i at marker m from
// which every child's genotype can arise: father outer (x, then y), mother
// inner (u, then v), children tested in order.
void parental_candidates(const BlockGenotypes& g, int i, int m, std::vector<ParentPair>& list) {
  const int f1 = g.father1[i][m], f2 = g.father2[i][m], g1 = g.mother1[i][m], g2 = g.mother2[i][m];
  // Both parents typed, as at most markers: the one pair is their genotypes
  // (one pair to test, never past the limit below).
  if (f1 != -1 && f2 != -1 && g1 != -1 && g2 != -1) {
    if (g.x_chromosome && f1 != f2) return;
    for (int k = 1; k <= g.numch[i]; ++k) {
      const ChildPair c = child_genotype(g, i, k, m, f1);
      if (!compgencc(f1, f2, g1, g2, c.s, c.l)) return;
    }
    list.push_back({std::min(f1, f2), std::max(f1, f2), std::min(g1, g2), std::max(g1, g2)});
    return;
  }
  const int K = g.nall[m];
  const std::int64_t father = candidate_count(f1, f2, K), mother = candidate_count(g1, g2, K);
  std::int64_t pairs = 0;
  const bool past = __builtin_mul_overflow(father, mother, &pairs);
  if (past || pairs > kMaxParentalPairs) too_many_pairs(g, i, m, father, mother, past, pairs);
  for_each_candidate(f1, f2, K, [&](int x, int y) {
    if (!compgp(x, y, f1, f2)) return;
    if (g.x_chromosome && x != y) return;  // a father's one X: his allele twice
    for_each_candidate(g1, g2, K, [&](int u, int v) {
      if (!compgp(u, v, g1, g2)) return;
      for (int k = 1; k <= g.numch[i]; ++k) {
        const ChildPair c = child_genotype(g, i, k, m, x);
        if (!compgencc(x, y, u, v, c.s, c.l)) return;
      }
      list.push_back({std::min(x, y), std::max(x, y), std::min(u, v), std::max(u, v)});
    });
  });
}

// Every family's per-marker lists; the first empty one (families, then
// markers, in order) is a typing error and ends the run.
BlockLists parental_lists(const BlockGenotypes& g, Sink& out) {
  BlockLists l;
  const std::size_t n = static_cast<std::size_t>(g.nmark);
  l.start.assign(static_cast<std::size_t>(g.families) * n + 1, 0);
  l.pairs.reserve(static_cast<std::size_t>(g.families) * n);  // one pair a marker where all are typed
  // Family i's pairs are listed on their own, where running out of memory
  // names the family whose pairs would not fit, then join the block's list,
  // where it is the run's (the usual out-of-memory message).
  std::vector<ParentPair> family;
  family.reserve(n);
  for (int i = 1; i <= g.families; ++i) {
    const std::size_t o = static_cast<std::size_t>(i - 1) * n;
    try {
      const CatchOutOfMemory name_what_ran_out;
      family.clear();
      for (int m = 1; m <= g.nmark; ++m) {
        parental_candidates(g, i, m, family);
        l.start[o + static_cast<std::size_t>(m)] = l.pairs.size() + family.size();
      }
    } catch (const std::bad_alloc&) {
      family_out_of_memory(g, i);
    }
    l.pairs.insert(l.pairs.end(), family.begin(), family.end());
    const MarkerLists lists = family_lists(l, g, i);
    for (int m = 1; m <= g.nmark; ++m) {
      if (lists.size(m) == 0) {
        out.printf("%s", frozen::typing_error_at(g.b, i, g.first + m - 1).c_str());
        end_run(1);
      }
    }
  }
  return l;
}

// Builds one family's configurations at a time: completion j (marker 1's
// parental choice fastest), then child-1 completion s (marker 1 fastest),
// then the phase pattern t.  One enumerator serves every family of a block.
class FamilyEnumerator {
 public:
  FamilyEnumerator(const BlockGenotypes& g, ListCharge& charge)
      : g_(g), n_(g.nmark), charge_(charge), Fs_(ivector(1, n_)), Fl_(ivector(1, n_)),
        Ms_(ivector(1, n_)), Ml_(ivector(1, n_)), ff_(ivector(1, n_)), fs_(ivector(1, n_)),
        mf_(ivector(1, n_)), ms_(ivector(1, n_)), L_(ivector(1, n_)), L1_(ivector(1, n_)),
        digit_(ivector(1, n_)), child_digit_(ivector(1, n_)), codes_(n_, g.nall), child_(n_) {}

  // Family i's configurations into `out`.
  void run(int i, const MarkerLists& lists, FamilyConfigs& out);

 private:
  void child_completions();
  void place_alleles(int m, int cs, int cl);
  void store_phases(bool halve);
  void set_phase(int m, int phase);
  void store();
  // child_genotype of child 1 from the rows kept for the family.
  ChildPair child1_genotype(int m, int paternal) const {
    const int c1 = child1_[m], c2 = child2_[m];
    if (!son_) return {c1, c2};
    return {std::min(paternal, c2), std::max(paternal, c2)};
  }

  const BlockGenotypes& g_;
  int i_ = 0, n_;
  FamilyConfigs* out_ = nullptr;
  ListCharge& charge_;
  IVector Fs_, Fl_, Ms_, Ml_;  // completion j: each parent's smaller and larger allele
  IVector ff_, fs_, mf_, ms_;  // the configuration being built, allele by marker
  IVector L_, L1_;             // parental and child-1 list lengths: the radices of j - 1, s - 1
  IVector digit_, child_digit_;  // j - 1 and s - 1 as digits over L_ and L1_, marker 1 first
  BlockCodes codes_;
  std::vector<std::vector<ChildPair>> child_;  // [marker - 1] child 1's genotypes
  std::vector<int> amb_;                       // a(1) < ... < a(h)
  CIRow child1_, child2_;                      // child 1's genotype, the family's
  bool son_ = false;                           // child 1 is a son on the X chromosome
};

void FamilyEnumerator::run(int i, const MarkerLists& lists, FamilyConfigs& out) {
  i_ = i, out_ = &out;
  child1_ = g_.child1[i][1], child2_ = g_.child2[i][1];
  son_ = g_.is_son(i, 1);
  for (int m = 1; m <= n_; ++m) L_[m] = static_cast<int>(lists.size(m));
  Code P = 1;
  for (int m = 1; m <= n_; ++m)
    if ((P = capped(P, L_[m])) < 0) family_too_large(g_, i_);
  // Completion j is the digit vector of j - 1 over the list lengths.
  for (int m = 1; m <= n_; ++m) digit_[m] = 0;
  for (Code j = 1; j <= P; j++, next_digits(digit_, L_, n_)) {
    for (int m = 1; m <= n_; ++m) {
      const ParentPair& p = lists.at(m, digit_[m]);
      Fs_[m] = p.fs, Fl_[m] = p.fl, Ms_[m] = p.ms, Ml_[m] = p.ml;
    }
    child_completions();
  }
}

void FamilyEnumerator::child_completions() {
  for (int m = 1; m <= n_; ++m) {
    std::vector<ChildPair>& list = child_[m - 1];
    list.clear();
    const ChildPair c = child1_genotype(m, Fs_[m]);
    for_each_candidate(c.s, c.l, g_.nall[m], [&](int x, int y) {
      if (compgp(x, y, c.s, c.l) && compgencc(Fs_[m], Fl_[m], Ms_[m], Ml_[m], x, y))
        list.push_back({std::min(x, y), std::max(x, y)});
    });
    L1_[m] = static_cast<int>(list.size());
  }
  // Every child-1 completion yields at least one configuration.
  Code Q = 1;
  for (int m = 1; m <= n_; ++m)
    if ((Q = capped(Q, L1_[m])) < 0) family_too_large(g_, i_);
  if (capped(Q, 1, static_cast<Code>(out_->size())) < 0) family_too_large(g_, i_);
  for (int m = 1; m <= n_; ++m) child_digit_[m] = 0;
  for (Code s = 1; s <= Q; s++, next_digits(child_digit_, L1_, n_)) {
    amb_.clear();
    bool halve = true;  // both parents homozygous at every marker that is not ambiguous
    for (int m = 1; m <= n_; ++m) {
      const ChildPair c = child_[m - 1][child_digit_[m]];
      const bool ambiguous = Fs_[m] != Fl_[m] && c.s != c.l && Fs_[m] == Ms_[m] && Fs_[m] == c.s &&
                             Fl_[m] == Ml_[m] && Fl_[m] == c.l;
      if (ambiguous) {
        amb_.push_back(m);
        continue;
      }
      place_alleles(m, c.s, c.l);
      if (Fs_[m] != Fl_[m] || Ms_[m] != Ml_[m]) halve = false;
    }
    store_phases(halve && !amb_.empty());
  }
}

// At a marker the child does not leave open, the first parental pair that
// makes up the child's genotype fixes the alleles passed on (first) and
// kept (second).
void FamilyEnumerator::place_alleles(int m, int cs, int cl) {
  const int f1 = Fs_[m], f2 = Fl_[m], g1 = Ms_[m], g2 = Ml_[m];
  auto makes = [cs, cl](int a, int b) { return (a == cs && b == cl) || (a == cl && b == cs); };
  if (makes(f1, g1)) {
    ff_[m] = f1, fs_[m] = f2, mf_[m] = g1, ms_[m] = g2;
  } else if (makes(f1, g2)) {
    ff_[m] = f1, fs_[m] = f2, mf_[m] = g2, ms_[m] = g1;
  } else if (makes(f2, g1)) {
    ff_[m] = f2, fs_[m] = f1, mf_[m] = g1, ms_[m] = g2;
  } else {
    ff_[m] = f2, fs_[m] = f1, mf_[m] = g2, ms_[m] = g1;
  }
}

// Phase 0 at an ambiguous marker x < y: the father passed x, the mother y.
void FamilyEnumerator::set_phase(int m, int phase) {
  const int x = Fs_[m], y = Fl_[m];
  if (phase == 0) {
    ff_[m] = x, fs_[m] = y, mf_[m] = y, ms_[m] = x;
  } else {
    ff_[m] = y, fs_[m] = x, mf_[m] = x, ms_[m] = y;
  }
}

// The phase patterns t = 1..2^h, ambiguous marker a(r) taking binary digit
// r - 1 of t - 1.  When both parents are otherwise homozygous, a(1) stays at
// phase 0 and a(r) takes digit r - 2 of t - 1, t = 1..2^(h-1): the other half
// would only exchange each parent's two haplotypes.
void FamilyEnumerator::store_phases(bool halve) {
  const int h = static_cast<int>(amb_.size());
  const int digits = halve ? h - 1 : h;
  if (digits >= 31 || capped(Code{1} << digits, 1, static_cast<Code>(out_->size())) < 0)
    family_too_large(g_, i_);
  const Code count = Code{1} << digits;
  for (Code pattern = 0; pattern < count; ++pattern) {  // pattern = t - 1
    for (int r = 0; r < h; ++r) {
      const int d = halve ? r - 1 : r;  // the digit a(r + 1) takes; -1: fixed at phase 0
      set_phase(amb_[r], d < 0 ? 0 : static_cast<int>((pattern >> d) & 1));
    }
    store();
  }
}

void FamilyEnumerator::store() {
  if (out_->size() == out_->capacity()) {  // the list is about to grow: it doubles
    const std::size_t grown = std::max<std::size_t>(1, 2 * out_->capacity());
    charge_.add(i_, static_cast<std::int64_t>((grown - out_->capacity()) * sizeof(CodeConfig)));
  }
  out_->push_back({codes_.encode(ff_), codes_.encode(fs_), codes_.encode(mf_), codes_.encode(ms_)});
}

}  // namespace

std::string block_label(const BlockGenotypes& g) {
  return "block " + std::to_string(g.b) + " (markers " + std::to_string(g.first) + "-" +
         std::to_string(g.first + g.nmark - 1) + ")";
}

std::vector<FamilyConfigs> enumerate_configs(const BlockGenotypes& g, Sink& out, ListCharge& charge) {
  check_code_range(g);
  for (int i = 1; i <= g.families; ++i)
    if (g.numch[i] < 1) fail("family " + std::to_string(i) + " has no offspring; the phase cannot be set");
  const BlockLists lists = parental_lists(g, out);
  std::vector<FamilyConfigs> cfgs(g.families);
  FamilyEnumerator enumerator(g, charge);
  for (int i = 1; i <= g.families; ++i) {
    try {
      const CatchOutOfMemory name_what_ran_out;
      enumerator.run(i, family_lists(lists, g, i), cfgs[i - 1]);
    } catch (const std::bad_alloc&) {
      family_out_of_memory(g, i);
    }
  }
  return cfgs;
}

std::vector<FamilyConfigs> enumerate_configs(const BlockGenotypes& g, Sink& out) {
  ListCharge charge(g);
  return enumerate_configs(g, out, charge);
}

BlockConfigs enumerate_block(const BlockGenotypes& g, Sink& out) {
  ListCharge charge(g);  // given back once the lists are filtered and gone
  std::vector<FamilyConfigs> cfgs = enumerate_configs(g, out, charge);
  return offspring_filter(g, cfgs, out);
}

}  // namespace qt
