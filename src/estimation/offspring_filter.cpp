// The offspring filter: a family's further children must each be formed from
// one paternal and one maternal haplotype of a configuration, within a
// mismatch tolerance that rises from 0 until something survives.  Then the
// candidate haplotype list and the configurations as positions in it, with
// self-checks of the parental haplotypes against the parents' genotypes.
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "estimation/block_codes.h"
#include "estimation/enumerate.h"
#include "haplotype/primitives.h"
#include "support/fail.h"
#include "support/frozen_messages.h"
#include "support/out_of_memory.h"

namespace qt {
namespace {

using Code = std::int64_t;

// The four haplotypes of one configuration as allele vectors over the block,
// indexed 1..n_b.
struct Decoded {
  explicit Decoded(const BlockGenotypes& g)
      : codes(g.nmark, g.nall), ff(static_cast<std::size_t>(g.nmark) + 1), fs(ff.size()), mf(ff.size()),
        ms(ff.size()) {}
  void load(Code a, Code b, Code c, Code d) {
    codes.decode(a, ff.data());
    codes.decode(b, fs.data());
    codes.decode(c, mf.data());
    codes.decode(d, ms.data());
  }
  void load(const CodeConfig& c) { load(c.ff, c.fs, c.mf, c.ms); }
  CIRow row(const std::vector<int>& v) const { return CIRow(v.data() + 1, 1, codes.markers()); }
  BlockCodes codes;
  std::vector<int> ff, fs, mf, ms;
};

// Whether each parent's two haplotypes agree with every known allele of
// that parent's genotype.
struct Agreement {
  bool father, mother;
};
Agreement parents_agree(const BlockGenotypes& g, int i, const Decoded& d) {
  return {pairs_explain(d.ff.data(), d.fs.data(), g.father1[i], g.father2[i], g.nmark),
          pairs_explain(d.mf.data(), d.ms.data(), g.mother1[i], g.mother2[i], g.nmark)};
}

// The self-check of the configurations' codes against the parents'
// genotypes (tag "1error" before the filter, "error" after it): each
// parent's two haplotypes, decoded from the codes, must make up that
// parent's genotype at every marker.  True when nothing was printed.
bool check_codes(const BlockGenotypes& g, const std::vector<FamilyConfigs>& cfgs, Decoded& d, const char* tag,
                 Sink& out) {
  bool clean = true;
  for (int i = 1; i <= g.families; ++i) {
    const FamilyConfigs& f = cfgs[i - 1];
    for (std::size_t j = 1; j <= f.size(); ++j) {
      d.load(f[j - 1]);
      const Agreement a = parents_agree(g, i, d);
      if (!a.father) out.printf("%s", frozen::parent_mismatch(g.b, tag, i, static_cast<int>(j), true).c_str());
      if (!a.mother) out.printf("%s", frozen::parent_mismatch(g.b, tag, i, static_cast<int>(j), false).c_str());
      clean = clean && a.father && a.mother;
    }
  }
  return clean;
}

// Whether every allele of the block's parents is missing (-1) or one of its
// marker's alleles 0..K-1.  Then the check of the codes cannot fire: the
// enumeration gives each parent at marker m the two alleles of one of its
// pairs there (in either order), and a pair is listed only when it is the
// parent's genotype or passes compgp against it, which for a pair of known
// alleles is the zero-mismatch test pairs_explain makes; and codes of
// alleles 0..K-1 decode to those alleles (check_code_range has made sure
// that they fit).  An allele out of range is encoded into its neighbour's
// digit and decodes differently, which the check reports.
[[maybe_unused]] bool parents_in_range(const BlockGenotypes& g) {
  for (int i = 1; i <= g.families; ++i) {
    for (int m = 1; m <= g.nmark; ++m) {
      const int K = g.nall[m];
      for (const int a : {g.father1[i][m], g.father2[i][m], g.mother1[i][m], g.mother2[i][m]})
        if (a < -1 || a >= K) return false;
    }
  }
  return true;
}

// 1 if every child k = 2..numch[i] is within t mismatches of one of the
// pairs (father first, mother first), (first, second), (second, first),
// (second, second), tried in that order.  A son on the X chromosome is
// matched as (his father's haplotype, his one allele): only his mother's
// haplotype can mismatch him.
bool forms_children(const BlockGenotypes& g, int i, const Decoded& d, int t) {
  const int n = g.nmark;
  for (int k = 2; k <= g.numch[i]; ++k) {
    const CIRow ff = d.row(d.ff), fs = d.row(d.fs), mf = d.row(d.mf), ms = d.row(d.ms);
    const CIRow e1 = g.is_son(i, k) ? ff : CIRow(g.child1[i][k]), e2 = g.child2[i][k];
    const bool formed = compgens(ff, mf, e1, e2, n, t) || compgens(ff, ms, e1, e2, n, t) ||
                        compgens(fs, mf, e1, e2, n, t) || compgens(fs, ms, e1, e2, n, t);
    if (!formed) return false;
  }
  return true;
}

// The family's configurations that survive the smallest tolerance at which
// any does, in their order.  t = 2 n_b always keeps everything.
FamilyConfigs filter_family(const BlockGenotypes& g, int i, FamilyConfigs& all, Decoded& d) {
  if (g.numch[i] < 2) return std::move(all);
  for (int t = 0;; ++t) {
    FamilyConfigs kept;
    for (const CodeConfig& c : all) {
      d.load(c);
      if (forms_children(g, i, d, t)) kept.push_back(c);
    }
    if (!kept.empty()) return kept;
  }
}

// Lists the haplotype codes in order of first appearance (family,
// configuration, then father first, father second, mother first, mother
// second) and rewrites every configuration as positions 1..nh in the list.
void candidate_list(const BlockGenotypes& g, const std::vector<FamilyConfigs>& cfgs, BlockConfigs& out) {
  std::vector<Code> list;
  std::unordered_map<Code, int> where;
  auto position = [&](Code c) {
    auto [it, added] = where.try_emplace(c, static_cast<int>(list.size()) + 1);
    if (added) {
      if (static_cast<Code>(list.size()) == kMaxConfigs)
        fail(block_label(g) + ": more candidate haplotypes than a table can number; use a smaller block");
      list.push_back(c);
    }
    return it->second;
  };
  for (int i = 1; i <= g.families; ++i) {
    const FamilyConfigs& f = cfgs[i - 1];
    for (std::size_t j = 1; j <= f.size(); ++j) {
      out.cfg.ff[i][j] = position(f[j - 1].ff);
      out.cfg.fs[i][j] = position(f[j - 1].fs);
      out.cfg.mf[i][j] = position(f[j - 1].mf);
      out.cfg.ms[i][j] = position(f[j - 1].ms);
    }
  }
  out.nh = static_cast<int>(list.size());
  out.x_chromosome = g.x_chromosome;
  out.hapcode = lvector(1, out.nh);
  for (int h = 1; h <= out.nh; ++h) out.hapcode[h] = list[h - 1];
}

void check_positions(const BlockGenotypes& g, const BlockConfigs& out, Decoded& d, Sink& sink) {
  for (int i = 1; i <= g.families; ++i) {
    for (int j = 1; j <= out.cfg.n[i]; ++j) {
      const CfgTable& c = out.cfg;
      d.load(out.hapcode[c.ff[i][j]], out.hapcode[c.fs[i][j]], out.hapcode[c.mf[i][j]], out.hapcode[c.ms[i][j]]);
      const Agreement a = parents_agree(g, i, d);
      if (!a.father) sink.printf("%s", frozen::parent_mismatch(i, j, true).c_str());
      if (!a.mother) sink.printf("%s", frozen::parent_mismatch(i, j, false).c_str());
    }
  }
}

}  // namespace

BlockConfigs offspring_filter(const BlockGenotypes& g, std::vector<FamilyConfigs>& cfgs, Sink& sink) {
  Decoded d(g);
  // The codes are checked once, as they come from the enumeration: that is
  // where a parent's haplotypes could fail to make up the parent's genotype.
  // The filter below only keeps or drops whole configurations, their codes
  // untouched, and the candidate list numbers each distinct code once, so
  // that hapcode[position] is the code it replaced: when this check is clean
  // the two after it are too.  When it is not, they run as well and say what
  // became of the faulty configurations.
  //
  // Where the block's parental alleles are all in range the check is known
  // clean (parents_in_range says why) and is skipped, except in the checked
  // builds (assertions or bounds checks on), which run it always.
#if defined(NDEBUG) && !defined(QTSHARE_BOUNDS_CHECK)
  const bool clean = parents_in_range(g) || check_codes(g, cfgs, d, "1error", sink);
#else
  const bool clean = check_codes(g, cfgs, d, "1error", sink);
#endif
  BlockConfigs out;
  IVector ncfg = ivector(1, g.families);
  for (int i = 1; i <= g.families; ++i) {
    try {
      const CatchOutOfMemory name_what_ran_out;
      cfgs[i - 1] = filter_family(g, i, cfgs[i - 1], d);
    } catch (const std::bad_alloc&) {
      fail(block_label(g) + ": family " + std::to_string(i) +
           ": out of memory while filtering its configurations; use a smaller block");
    }
    ncfg[i] = static_cast<int>(cfgs[i - 1].size());
  }
  if (!clean) check_codes(g, cfgs, d, "error", sink);
  out.cfg = cfgtable(ncfg);
  try {
    const CatchOutOfMemory name_what_ran_out;
    candidate_list(g, cfgs, out);
  } catch (const std::bad_alloc&) {
    fail(block_label(g) + ": out of memory while listing the candidate haplotypes; use a smaller block");
  }
  std::vector<FamilyConfigs>().swap(cfgs);
  if (!clean) check_positions(g, out, d, sink);
  return out;
}

}  // namespace qt
