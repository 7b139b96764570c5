// The families' haplotype configurations ("compatable haplotype groups"):
// for every family a list of 4-tuples (father first, father second, mother
// first, mother second) of haplotype numbers.  A parent's first haplotype is
// the one passed on to the family's first child.  The enumeration, the block
// EM, the joins, the haplotype table and the merging all hold this table.
#pragma once

#include <array>

#include "support/onebased.h"

namespace qt {

struct CfgTable {
  IVector n;               // [1..families] configurations per family
  IMatrix ff, fs, mf, ms;  // ragged [family][1..n[i]]

  int families() const { return static_cast<int>(n.hi()); }
  // The four columns in their fixed order: ff, fs, mf, ms.
  std::array<IMatrix*, 4> columns() { return {&ff, &fs, &mf, &ms}; }
  std::array<const IMatrix*, 4> columns() const { return {&ff, &fs, &mf, &ms}; }
  // Configurations j and k of family i are equal, position by position.
  bool same(int i, int j, int k) const;
  // Every haplotype number h in family i's configurations becomes map[h].
  void recode(int i, CIRow map);
  // Removes configuration j of family i; the later ones move up one place.
  void erase(int i, int j);
};

// Tables for n[i] configurations of family i = 1..n.hi() (entries unset).
CfgTable cfgtable(CIRow n);

// An independent copy of c.
CfgTable copy(const CfgTable& c);

}  // namespace qt
