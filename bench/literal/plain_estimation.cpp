#include "plain_estimation.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "estimation/block_em.h"  // maxiter, tol, maxcfg, minpost
#include "estimation/blocks.h"
#include "estimation/enumerate.h"
#include "haplotype/cfgtable.h"
#include "haplotype/primitives.h"
#include "support/frozen_messages.h"
#include "support/sorting.h"

namespace qt::literal {
namespace {

// A configuration (father first, father second, mother first, mother second)
// as haplotype codes, list positions or product indices.
using Quad = std::array<std::int64_t, 4>;
using Lists = std::vector<std::vector<Quad>>;  // [family - 1]

// The configuration weight: 2 gf gm, halved when both parents carry the same
// unordered pair; the operations in the method's order, so that the weight
// is the program's to the bit.
double weight(const Quad& q, const DVector& p) {
  const std::int64_t a = q[0], b = q[1], c = q[2], d = q[3];
  double gf = p[a] * p[b];
  if (a != b) gf = gf + gf;
  double gm = p[c] * p[d];
  if (c != d) gm = gm + gm;
  double w = gf * gm;
  w = w + w;
  if ((a == c && b == d) || (a == d && b == c)) w = w / 2.0;
  return w;
}

// Whether a family's posterior is summed over the haplotypes its
// configurations name only (estimate's named_only), not over all H.
bool named_only = false;

// The EM over haplotypes 1..H from p0 each, as the method states it: per
// family the posterior sums over all H set to 0, summed over the
// configurations, and every one divided by the family's total weight and
// added to the counts.  With named_only the family visits only the
// haplotypes its configurations name: every other one has a posterior of 0,
// which adds +0 to its count, so the counts are the same to the bit.
DVector emfreq(std::int64_t H, double p0, const Lists& cfg) {
  const int sample = static_cast<int>(cfg.size());
  DVector p = dvector(1, H), acc = dvector(1, H), post = dvector(1, H);
  // The family pass that last named haplotype k, passes numbered over all
  // iterations.
  std::vector<std::int64_t> named(static_cast<std::size_t>(H) + 1, 0);
  std::int64_t pass = 0;
  std::vector<std::int64_t> used;
  for (std::int64_t k = 1; k <= H; ++k) p[k] = p0, post[k] = 0.0;
  double Lprev = 0.0;
  for (int it = 1; it <= maxiter; ++it) {
    for (std::int64_t k = 1; k <= H; ++k) acc[k] = 0.0;
    double L = 0.0;
    for (int i = 1; i <= sample; ++i) {
      double tot = 0.0;
      if (!named_only)
        for (std::int64_t k = 1; k <= H; ++k) post[k] = 0.0;
      used.clear();
      ++pass;
      for (const Quad& q : cfg[i - 1]) {
        const double w = weight(q, p);
        tot = tot + w;
        for (std::int64_t k : q) {
          if (named_only && named[k] != pass) named[k] = pass, used.push_back(k);
          post[k] += w;
        }
      }
      if (tot > 0) {
        if (named_only) {
          for (std::int64_t k : used) {
            post[k] = post[k] / tot;
            acc[k] += post[k];
          }
        } else {
          for (std::int64_t k = 1; k <= H; ++k) {
            post[k] = post[k] / tot;
            acc[k] += post[k];
          }
        }
        L = L + std::log(tot);
      }
      for (std::int64_t k : used) post[k] = 0.0;
    }
    for (std::int64_t k = 1; k <= H; ++k) p[k] = (acc[k] / sample) / 4.0;
    if (std::fabs(L - Lprev) < tol) return p;
    Lprev = L;
  }
  std::fputs(frozen::em_not_converged(maxiter).c_str(), stdout);
  return p;
}

// The kept positions 1..n of one family whose weights are w[1..n] in list
// order: those whose share of the total is above minpost, else the maxcfg
// heaviest, ranked by Quickindex over `rank` (w itself for a block; a join
// ranks its own layout and maps the ranks back through `back`).
template <class Back>
std::vector<int> keep(const DVector& w, int n, const DVector& rank, Back back) {
  double tot = 0.0;
  for (int j = 1; j <= n; ++j) tot = tot + w[j];
  std::vector<int> kept;
  if (tot > 0)
    for (int j = 1; j <= n; ++j)
      if (w[j] / tot > minpost) kept.push_back(j);
  if (!kept.empty()) return kept;
  IVector idx = ivector(1, n);
  Quickindex(rank, idx, n);
  for (int t = n; t >= 1 && t > n - maxcfg; --t) kept.push_back(back(idx[t]));
  return kept;
}

// The distinct identifiers of every family's configurations in order of
// first appearance (families, configurations, then the four positions),
// found by searching the list from its first entry; the configurations are
// rewritten as positions 1..nl in it.
std::vector<std::int64_t> haplist(Lists& kept) {
  std::vector<std::int64_t> list;
  for (std::vector<Quad>& family : kept) {
    for (Quad& q : family) {
      for (std::int64_t& id : q) {
        std::size_t at = 0;
        while (at < list.size() && list[at] != id) ++at;
        if (at == list.size()) list.push_back(id);
        id = static_cast<std::int64_t>(at) + 1;
      }
    }
  }
  return list;
}

// The four haplotypes of a configuration decoded over a block.
struct Decoded {
  explicit Decoded(int n) : ff(ivector(1, n)), fs(ivector(1, n)), mf(ivector(1, n)), ms(ivector(1, n)) {}
  void load(const Quad& q, int n, CIRow nall) {
    Arrayindex(q[0], ff, n, nall);
    Arrayindex(q[1], fs, n, nall);
    Arrayindex(q[2], mf, n, nall);
    Arrayindex(q[3], ms, n, nall);
  }
  IVector ff, fs, mf, ms;
};

// The self-check of every configuration's parental haplotypes against the
// parents' genotypes; `codes` turns a stored configuration into codes.
template <class Codes>
void self_check(const BlockGenotypes& g, const Lists& cfg, Decoded& d, Codes codes, const char* tag) {
  for (int i = 1; i <= g.families; ++i) {
    for (std::size_t j = 1; j <= cfg[i - 1].size(); ++j) {
      d.load(codes(cfg[i - 1][j - 1]), g.nmark, g.nall);
      const int cj = static_cast<int>(j);
      if (compgens(d.ff, d.fs, g.father1[i], g.father2[i], g.nmark, 0) == 0)
        std::fputs((tag ? frozen::parent_mismatch(g.b, tag, i, cj, true) : frozen::parent_mismatch(i, cj, true)).c_str(),
                   stdout);
      if (compgens(d.mf, d.ms, g.mother1[i], g.mother2[i], g.nmark, 0) == 0)
        std::fputs((tag ? frozen::parent_mismatch(g.b, tag, i, cj, false) : frozen::parent_mismatch(i, cj, false)).c_str(),
                   stdout);
    }
  }
}

// Whether every further child of family i is formed, within t mismatches,
// by one of the four parental pairs of the decoded configuration.
bool forms_children(const BlockGenotypes& g, int i, const Decoded& d, int t) {
  const int n = g.nmark;
  for (int k = 2; k <= g.numch[i]; ++k) {
    const CIRow e1 = g.child1[i][k], e2 = g.child2[i][k];
    if (compgens(d.ff, d.mf, e1, e2, n, t)) continue;
    if (compgens(d.ff, d.ms, e1, e2, n, t)) continue;
    if (compgens(d.fs, d.mf, e1, e2, n, t)) continue;
    if (compgens(d.fs, d.ms, e1, e2, n, t)) continue;
    return false;
  }
  return true;
}

// One block's result: the kept configurations as positions in the block
// haplotype list, and that list of codes.
struct Block {
  Lists kept;
  std::vector<std::int64_t> list;
  IVector nall;  // [1..n_b] the radices of the codes
  int first = 0, n = 0;
};

// Enumeration, offspring filter, candidate list, EM, pruning and block
// haplotype list of block b.
Block estimate_block(const Sample& s, int b, CIRow bounds, CIRow numall) {
  const BlockGenotypes g = block_genotypes(s, b, bounds, numall);
  const int n = g.nmark;
  std::vector<FamilyConfigs> all = enumerate_configs(g, Sink::standard());
  Lists cfg(g.families);
  for (int i = 1; i <= g.families; ++i)
    for (const CodeConfig& c : all[i - 1]) cfg[i - 1].push_back({c.ff, c.fs, c.mf, c.ms});
  std::vector<FamilyConfigs>().swap(all);
  Decoded d(n);
  const auto as_codes = [](const Quad& q) { return q; };
  self_check(g, cfg, d, as_codes, "1error");

  // The offspring filter: the tolerance rises from 0, each time from the
  // family's full list, until some configuration forms every further child.
  for (int i = 1; i <= g.families; ++i) {
    for (int t = 0;; ++t) {
      std::vector<Quad> work = cfg[i - 1];
      for (std::size_t j = 0; j < work.size();) {
        d.load(work[j], n, g.nall);
        if (forms_children(g, i, d, t))
          ++j;
        else
          work.erase(work.begin() + static_cast<std::ptrdiff_t>(j));
      }
      if (!work.empty()) {
        cfg[i - 1] = std::move(work);
        break;
      }
    }
  }
  self_check(g, cfg, d, as_codes, "error");

  // The candidate haplotype list, and the configurations as positions in it.
  Lists pos = cfg;
  const std::vector<std::int64_t> cand = haplist(pos);
  const auto to_codes = [&](const Quad& q) {
    return Quad{cand[q[0] - 1], cand[q[1] - 1], cand[q[2] - 1], cand[q[3] - 1]};
  };
  self_check(g, pos, d, to_codes, nullptr);

  const std::int64_t H = static_cast<std::int64_t>(cand.size());
  const DVector p = emfreq(H, 1.0 / static_cast<int>(H), pos);
  Block out;
  out.kept.resize(g.families);
  for (int i = 1; i <= g.families; ++i) {
    const std::vector<Quad>& f = pos[i - 1];
    const int nc = static_cast<int>(f.size());
    DVector w = dvector(1, nc);
    for (int j = 1; j <= nc; ++j) w[j] = weight(f[j - 1], p);
    for (int j : keep(w, nc, w, [](int at) { return at; })) out.kept[i - 1].push_back(to_codes(f[j - 1]));
  }
  out.list = haplist(out.kept);
  out.nall = ivector(1, n);
  for (int m = 1; m <= n; ++m) out.nall[m] = g.nall[m];
  out.first = g.first;
  out.n = n;
  return out;
}

// The haplotypes over the markers joined so far: H rows of alleles over
// markers 1..T (only the joined markers set) and every family's
// configurations as haplotype numbers 1..H.
struct Joined {
  std::int64_t H = 0;
  std::vector<std::vector<int>> alleles;  // [k - 1][m - 1]
  Lists cur;
};

// Writes block code `code` decoded over blk's markers into row[first..].
void decode_into(std::vector<int>& row, const Block& blk, std::int64_t code, IVector& v) {
  Arrayindex(code, v, blk.n, blk.nall);
  for (int m = 1; m <= blk.n; ++m) row[static_cast<std::size_t>(blk.first + m - 2)] = v[m];
}

// Joins block blk onto j: the EM over the full product space of current and
// block haplotypes, pruning, the new haplotype list and allele table.
// Returns the join-EM frequency of every new haplotype.
std::vector<double> join(Joined& j, const Block& blk, int T) {
  const std::int64_t H0 = j.H, Hb = static_cast<std::int64_t>(blk.list.size());
  const int sample = static_cast<int>(j.cur.size());
  // Candidates of each family: current configuration outer, block
  // configuration inner, position by position as product indices
  // (q - 1) H + r.
  Lists cand(sample);
  for (int i = 1; i <= sample; ++i)
    for (const Quad& c : j.cur[i - 1])
      for (const Quad& k : blk.kept[i - 1]) {
        Quad x;
        for (int r = 0; r < 4; ++r) x[r] = (k[r] - 1) * H0 + c[r];
        cand[i - 1].push_back(x);
      }
  const DVector p = emfreq(H0 * Hb, 1.0 / static_cast<double>(H0 * Hb), cand);

  Lists kept(sample);
  for (int i = 1; i <= sample; ++i) {
    const int nj = static_cast<int>(j.cur[i - 1].size()), kb = static_cast<int>(blk.kept[i - 1].size());
    const int N = nj * kb;
    DVector w = dvector(1, N), v = dvector(1, N);
    for (int jj = 1; jj <= nj; ++jj)
      for (int l = 1; l <= kb; ++l) {
        const double x = weight(cand[i - 1][static_cast<std::size_t>((jj - 1) * kb + l - 1)], p);
        w[(jj - 1) * kb + l] = x;
        v[(l - 1) * nj + jj] = x;  // the layout the rank fallback ranks
      }
    const auto back = [nj, kb](int pos) {
      const int l = (pos - 1) / nj + 1, jj = pos - (l - 1) * nj;
      return (jj - 1) * kb + l;
    };
    for (int at : keep(w, N, v, back)) kept[i - 1].push_back(cand[i - 1][static_cast<std::size_t>(at - 1)]);
  }
  const std::vector<std::int64_t> list = haplist(kept);

  // The new allele table from a copy of the old: row r of the old followed
  // by the block's code q.
  const std::vector<std::vector<int>> old = j.alleles;
  j.alleles.assign(list.size(), std::vector<int>(static_cast<std::size_t>(T), 0));
  std::vector<double> freq(list.size());
  IVector v = ivector(1, blk.n);
  for (std::size_t k = 0; k < list.size(); ++k) {
    const std::int64_t x = list[k];
    const std::int64_t q = (x - 1) / H0 + 1, r = x - (q - 1) * H0;
    j.alleles[k] = old[static_cast<std::size_t>(r - 1)];
    decode_into(j.alleles[k], blk, blk.list[static_cast<std::size_t>(q - 1)], v);
    freq[k] = p[x];
  }
  j.H = static_cast<std::int64_t>(list.size());
  j.cur = std::move(kept);
  return freq;
}

}  // namespace

HapTable estimate(Sample& s, CIRow numall, int T, int block, bool named) {
  named_only = named;
  const IVector bounds = block_bounds(T, block);
  const int NB = static_cast<int>(bounds.hi()) - 1;
  order_allele_pairs(s, T);
  std::vector<Block> blocks;
  for (int b = 1; b <= NB; ++b) blocks.push_back(estimate_block(s, b, bounds, numall));
  for (int b = 1; b <= NB; ++b)
    for (int i = 1; i <= s.families; ++i)
      if (blocks[b - 1].kept[i - 1].empty()) std::fputs(frozen::typing_error(b, i).c_str(), stdout);

  Joined j;
  j.H = static_cast<std::int64_t>(blocks[0].list.size());
  j.cur = blocks[0].kept;
  j.alleles.assign(static_cast<std::size_t>(j.H), std::vector<int>(static_cast<std::size_t>(T), 0));
  {
    IVector v = ivector(1, blocks[0].n);
    for (std::int64_t k = 1; k <= j.H; ++k)
      decode_into(j.alleles[static_cast<std::size_t>(k - 1)], blocks[0], blocks[0].list[static_cast<std::size_t>(k - 1)], v);
  }
  std::vector<double> freq;
  if (NB == 1) {
    const DVector p = emfreq(j.H, 1.0 / static_cast<int>(j.H), j.cur);
    for (std::int64_t k = 1; k <= j.H; ++k) freq.push_back(p[k]);
  }
  for (int b = 1; b <= NB - 1; ++b) freq = join(j, blocks[b], T);
  double sum = 0.0;
  for (double f : freq) sum = sum + f;

  const int N = static_cast<int>(j.H);
  IVector n = ivector(1, s.families);
  for (int i = 1; i <= s.families; ++i) n[i] = static_cast<int>(j.cur[i - 1].size());
  HapTable t{N, AlleleTable(N, T), dvector(1, N), cfgtable(n)};
  for (int k = 1; k <= N; ++k) {
    t.freq[k] = freq[static_cast<std::size_t>(k - 1)] / sum;
    for (int m = 1; m <= T; ++m) t.alleles.set(k, m, j.alleles[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(m - 1)]);
  }
  for (int i = 1; i <= s.families; ++i)
    for (int c = 1; c <= n[i]; ++c) {
      const Quad& q = j.cur[i - 1][static_cast<std::size_t>(c - 1)];
      t.cfg.ff[i][c] = static_cast<int>(q[0]);
      t.cfg.fs[i][c] = static_cast<int>(q[1]);
      t.cfg.mf[i][c] = static_cast<int>(q[2]);
      t.cfg.ms[i][c] = static_cast<int>(q[3]);
    }
  return t;
}

}  // namespace qt::literal
