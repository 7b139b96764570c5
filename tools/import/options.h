// The command line of qtshare-import: one table of options with their help
// texts and defaults, parsed into ImportOptions.
#pragma once

#include <string>
#include <vector>

#include "phenotype.h"
#include "support/options.h"
#include "variants.h"

namespace qt::import {

// The analysis settings written to every parameters file.
struct Settings {
  int FT = 2;
  int Indicator = 0;
  int permu = 10000;
  int block = 5;
  bool merge = false;    // INDM 1 when set
  std::string alpha;     // the cut-off as given, when merging
};

struct ImportOptions {
  std::string bfile, pedfile, vcf, fam;  // exactly one of bfile, pedfile, vcf; fam with vcf
  bool use_pheno = false;
  PhenotypeChoice pheno;
  Selection selection;
  std::string extract;  // file of variant IDs
  std::string out;
  int window = 0, flank = 0;  // window: markers reported per window (0: one folder)
  bool mendel_fail = false;
  Settings settings;
};

// Parses argv[first..argc-1]; throws UsageError on a bad command line.
// Returns false when --help or --version was answered on standard output.
bool parse_import_options(int argc, char** argv, int first, ImportOptions& opt);

// The option tables of the import and of the collect subcommand.
Options import_command_line();
Options collect_command_line();

}  // namespace qt::import
