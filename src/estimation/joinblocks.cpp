#include "estimation/joinblocks.h"

#include <cstdint>
#include <unordered_map>
#include <utility>

#include "haplotype/primitives.h"
#include "support/progress.h"

namespace qt {
namespace {

template <class T>
Row<T> part(Row<T> r, int from, int n) {
  return Row<T>(r.first() + (from - r.lo()), 1, n);
}

// Writes block code `code` over markers bounds[b]+1 .. bounds[b+1] of row.
void decode_into(std::int64_t code, IRow row, int b, CIRow bounds, CIRow numall) {
  const int n = bounds[b + 1] - bounds[b];
  Arrayindex(code, part(row, bounds[b] + 1, n), n, part(numall, bounds[b] + 1, n));
}

// The join's candidates.  The product space (q - 1) * H + r is far larger
// than what occurs, so every product index that occurs in some family gets a
// compact slot 1..K; the EM runs over the slots.
struct Candidates {
  CfgTable cfg;                                    // [family][(j - 1) * kb + l] slots
  std::vector<std::int64_t> prod;                // [slot - 1] product index
  std::unordered_map<std::int64_t, int> slot;    // product index -> slot
};

int slot_of(Candidates& c, std::int64_t x) {
  const auto [it, fresh] = c.slot.try_emplace(x, static_cast<int>(c.prod.size()) + 1);
  if (fresh) c.prod.push_back(x);
  return it->second;
}

Candidates candidates(const CfgTable& cur, int H, const CfgTable& blk) {
  const int nfam = static_cast<int>(cur.n.hi());
  IVector n = ivector(1, nfam);
  for (int i = 1; i <= nfam; ++i) n[i] = cur.n[i] * blk.n[i];
  Candidates c;
  c.cfg = cfgtable(n);
  auto product = [&](int r, int q) { return static_cast<std::int64_t>(q - 1) * H + r; };
  const auto into = c.cfg.columns();
  const auto left = cur.columns(), right = blk.columns();
  for (int i = 1; i <= nfam; ++i) {
    int k = 0;
    for (int j = 1; j <= cur.n[i]; ++j) {
      for (int l = 1; l <= blk.n[i]; ++l) {
        ++k;
        // Slots are numbered in column order ff, fs, mf, ms.
        for (int r = 0; r < 4; ++r) (*into[r])[i][k] = slot_of(c, product((*left[r])[i][j], (*right[r])[i][l]));
      }
    }
  }
  return c;
}

// Family i's kept candidates under the join-EM frequencies p.
std::vector<int> keep_joined(const Candidates& c, int i, CDRow p, int nj, int kb) {
  const DVector w = cfgweights(c.cfg, i, p);
  std::vector<int> kept = keep_by_share(w, c.cfg.n[i]);
  if (kept.empty()) kept = keep_by_rank_joined(w, nj, kb);
  return kept;
}

struct State {
  int H = 0;
  IMatrix alleles;
  CfgTable cur;
};

State start(const BlockKept& first, CIRow bounds, CIRow numall, int T) {
  State s;
  s.H = static_cast<int>(first.list.hi());
  s.cur = copy(first.cfg);
  s.alleles = imatrix(1, s.H, 1, T);
  for (int k = 1; k <= s.H; ++k) {
    for (int m = 1; m <= T; ++m) s.alleles[k][m] = 0;
    decode_into(first.list[k], s.alleles[k], 1, bounds, numall);
  }
  return s;
}

// Joins block b + 1 onto s; returns the join-EM frequency of every new
// haplotype (used for the last join only).
DVector join(State& s, int b, const BlockKept& blk, CIRow bounds, CIRow numall, int T,
             std::vector<int>& iterations) {
  const int Hb = static_cast<int>(blk.list.hi());
  Candidates c = candidates(s.cur, s.H, blk.cfg);
  const double p0 = 1.0 / static_cast<double>(static_cast<std::int64_t>(s.H) * Hb);
  const EmResult em = emfreq(static_cast<int>(c.prod.size()), p0, c.cfg);
  iterations.push_back(em.iterations);

  const int nfam = static_cast<int>(s.cur.n.hi());
  std::vector<std::vector<Quad>> kept(nfam);
  for (int i = 1; i <= nfam; ++i) {
    for (int k : keep_joined(c, i, em.p, s.cur.n[i], blk.cfg.n[i])) {
      const CfgTable& g = c.cfg;
      kept[i - 1].push_back(Quad{c.prod[g.ff[i][k] - 1], c.prod[g.fs[i][k] - 1],
                                 c.prod[g.mf[i][k] - 1], c.prod[g.ms[i][k] - 1]});
    }
  }
  HapList h = haplist(kept);

  const int H0 = s.H;
  const int H = static_cast<int>(h.ids.hi());
  IMatrix alleles = imatrix(1, H, 1, T);
  DVector freq = dvector(1, H);
  for (int k = 1; k <= H; ++k) {
    const std::int64_t x = h.ids[k];
    const std::int64_t q = (x - 1) / H0 + 1;
    const int r = static_cast<int>(x - (q - 1) * H0);
    for (int m = 1; m <= T; ++m) alleles[k][m] = s.alleles[r][m];
    decode_into(blk.list[q], alleles[k], b + 1, bounds, numall);
    freq[k] = em.p[c.slot.at(x)];
  }
  s.H = H;
  s.alleles = std::move(alleles);
  s.cur = std::move(h.cfg);
  return freq;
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

HapTable joinblocks(const std::vector<BlockKept>& blocks, CIRow bounds, CIRow numall, int T,
                    std::vector<int>& iterations) {
  const int NB = static_cast<int>(blocks.size());
  State s = start(blocks[0], bounds, numall, T);
  DVector freq;
  if (NB == 1) {
    EmResult em = emfreq(s.H, 1.0 / s.H, s.cur);
    iterations.push_back(em.iterations);
    freq = std::move(em.p);
  }
  if (NB >= 2) {
    Progress progress("estimation: joins", NB - 1);
    for (int b = 1; b <= NB - 1; ++b) {
      freq = join(s, b, blocks[b], bounds, numall, T, iterations);
      progress.update(b);
    }
  }
  double sum = 0.0;
  for (int k = 1; k <= s.H; ++k) sum = sum + freq[k];
  for (int k = 1; k <= s.H; ++k) freq[k] = freq[k] / sum;
  return HapTable{s.H, std::move(s.alleles), std::move(freq), std::move(s.cur)};
}

}  // namespace qt
