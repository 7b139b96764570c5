// Covariates in PLINK's --covar layout: FID, IID, then one column per
// covariate, with an optional header line "FID IID name..."; NA and the
// missing-phenotype code are missing.
#pragma once

#include <string>
#include <vector>

#include "pedigree.h"

namespace qt::import {

struct Covariates {
  std::vector<std::string> names;           // the chosen columns (header names, or C1, C2, ...)
  std::vector<std::vector<double>> values;  // per person of the pedigree; empty when any is missing or unlisted
  int nobody = 0;                           // lines naming no one in the pedigree
};

// Reads the columns chosen by `names` (comma-separated header names, a-b for
// the columns from a to b) or by `numbers` (comma-separated, 1 = the first
// after IID, ranges 1-3), or all columns when both are empty.
Covariates read_covariates(const std::string& file, const std::string& names, const std::string& numbers,
                           const Pedigree& ped, const TraitRules& rules);

}  // namespace qt::import
