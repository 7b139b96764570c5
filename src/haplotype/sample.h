// The families of a run: nuclear families (father, mother, offspring) with
// their genotypes as read, which phase resolution turns into haplotypes, and
// the offspring's trait values.  One-based throughout.
#pragma once

#include "support/onebased.h"

namespace qt {

struct Sample {
  int sample = 0;    // number of families
  IVector numch;     // [1..sample] offspring count of each family
  int maxnumch = 0;  // largest offspring count, 0 if none
  // [family][marker]: father's and mother's genotype, later their two haplotypes.
  IMatrix Hapf1, Hapf2, Hapm1, Hapm2;
  // [family][offspring][marker]: offspring genotype, later the paternal (Hapc1)
  // and maternal (Hapc2) haplotype received.
  IArray Hapc1, Hapc2;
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
