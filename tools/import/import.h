// One import: read the pedigree and the genotypes, build the nuclear
// families, find Mendelian errors, choose and recode the markers, and write
// the analysis folder (or one folder per window with a manifest).
#pragma once

#include "options.h"

namespace qt::import {

// The sample column of every person in the VCF's samples, or -1: a sample
// named like the person's IID when no other person has that IID, otherwise
// one named FID_IID.
std::vector<int> match_samples(const Pedigree& ped, const std::vector<std::string>& samples);

// Runs the import; throws ImportError on bad input.
void run_import(const ImportOptions& opt, const std::string& command_line);

}  // namespace qt::import
