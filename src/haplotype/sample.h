// The families of a run: nuclear families (father, mother, offspring) with
// their genotypes as read, which phase resolution turns into haplotypes, and
// the offspring's trait values.  One-based throughout.
#pragma once

#include "support/onebased.h"

namespace qt {

struct Sample {
  int families = 0;  // number of families (the method's sample)
  IVector numch;     // [1..families] offspring count of each family
  int maxnumch = 0;  // largest offspring count, 0 if none
  // [family][marker]: each parent's genotype as read, first and second
  // allele (ordered by the estimation: first at most second); after phase
  // resolution the parent's two haplotypes (the method's Hapf1, Hapf2,
  // Hapm1, Hapm2).
  IMatrix father1, father2, mother1, mother2;
  // [family][offspring][marker]: the offspring's genotype as read; after
  // phase resolution the paternal (child1) and maternal (child2) haplotype
  // received (the method's Hapc1, Hapc2).
  IArray child1, child2;
  DMatrix y;  // [family][offspring] trait, centred when Indicator is 0
  // On the X chromosome, [family][offspring] 1 for a son and 0 for a
  // daughter; empty (no rows) on an autosome.
  IMatrix son;
  // The markers lie on the X chromosome: every father carries one X, written
  // as his one allele twice, and so does every son, who has it from his
  // mother.
  bool x_chromosome = false;

  bool is_son(int i, int k) const { return son.rhi() > 0 && son[i][k] == 1; }
};

// Tables for families 1..numch.hi() with numch[i] offspring each over markers
// 1..M; the genotypes and traits are unset.
Sample make_sample(CIRow numch, int M);

}  // namespace qt
