// Trait values from a phenotype file in PLINK's convention: FID, IID, then
// one column per phenotype, with an optional header line that starts with
// "FID IID" and names the columns; -9 and NA are missing.
#pragma once

#include <string>

#include "pedigree.h"

namespace qt::import {

struct PhenotypeChoice {
  std::string file;
  std::string name;  // column name (needs the header line), or
  int column = 1;    // column number, 1 being the first after FID and IID
};

// Replaces every person's trait with the chosen column; people the file does
// not list have no trait.  Lines for people not in the pedigree are passed
// over; returns how many there were.
int apply_phenotypes(Pedigree& ped, const PhenotypeChoice& choice, const TraitRules& rules);

}  // namespace qt::import
