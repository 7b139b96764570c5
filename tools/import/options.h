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
  std::string extract, exclude;  // files of variant IDs
  std::string map;               // --map: ID, chromosome, bp
  std::string keep, remove;      // files of FID IID
  TraitRules traits;             // --missing-phenotype
  double mind = -1, geno = -1, maf = -1;  // filters; negative: not given
  std::string covar;             // --covar FILE
  std::string covar_names;       // --covar-name, comma-separated (ranges a-b allowed)
  std::string covar_numbers;     // --covar-number, comma-separated (ranges 1-3 allowed)
  double max_mendel_rate = 0.05; // beyond this share of pairs the samples look misaligned
  bool force = false;            // replace the outputs of an earlier run in --out
  std::string out;
  int window = 0, flank = 0;  // window: markers reported per window (0: one folder)
  bool mendel_fail = false;
  int threads = 1;               // --threads
  std::size_t memory = std::size_t{768} << 20;  // --memory, in bytes: genotypes held at once
  Settings settings;
};

// Parses argv[first..argc-1]; throws UsageError on a bad command line.
// Returns false when --help or --version was answered on standard output.
bool parse_import_options(int argc, char** argv, int first, ImportOptions& opt);

// The option tables of the import and of the collect subcommand.
Options import_command_line();
Options collect_command_line();

}  // namespace qt::import
