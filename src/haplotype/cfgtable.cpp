/*
 * Works on the four columns in step, with n[i] as the live length of family i's rows.
 */
#include "haplotype/cfgtable.h"

namespace qt {

bool CfgTable::same(int i, int j, int k) const {
  for (const IMatrix* col : columns())
    if ((*col)[i][j] != (*col)[i][k]) return false;
  return true;
}

// Each entry is mapped once: with map[3] = 2 and map[2] = 1, a 3 becomes 2, not 1.
void CfgTable::recode(int i, CIRow map) {
  for (IMatrix* col : columns())
    for (int j = 1; j <= n[i]; ++j) (*col)[i][j] = map[(*col)[i][j]];
}

void CfgTable::erase(int i, int j) {
  for (IMatrix* col : columns())
    for (int l = j; l < n[i]; ++l) (*col)[i][l] = (*col)[i][l + 1];
  // Lowered only after all four columns have shifted, since their loops use the old count.
  --n[i];
}

CfgTable cfgtable(CIRow n) {
  CfgTable c;
  c.n = ivector(1, n.hi());
  for (int i = 1; i <= n.hi(); ++i) c.n[i] = n[i];
  for (IMatrix* col : c.columns()) *col = ihmatrix(1, n.hi(), c.n);
  return c;
}

CfgTable copy(const CfgTable& c) {
  CfgTable d = cfgtable(c.n);
  for (int r = 0; r < 4; ++r)
    for (int i = 1; i <= c.families(); ++i)
      for (int j = 1; j <= c.n[i]; ++j) (*d.columns()[r])[i][j] = (*c.columns()[r])[i][j];
  return d;
}

}  // namespace qt
