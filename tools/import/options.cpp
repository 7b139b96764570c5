/*
 * Holds the option tables of the import and of collect as data, and turns an import command line
 * into ImportOptions. The Options object parses the arguments against its table; the read_
 * functions then each copy one group of values, check ranges and combinations, and throw
 * UsageError at the first fault. Those checks look at the command line alone and open none of the
 * files named. Since the groups are read in turn, opt is left partly filled when one of them
 * throws.
 */
#include "options.h"


#include "error.h"
#include "support/message.h"
#include "support/threads.h"
#include "textfile.h"

namespace qt::import {
namespace {

const ProgramText kImport = {
    "qtshare-import",
    "qtshare-import (--bfile PREFIX | --file PREFIX | --vcf FILE --fam FILE) --out DIR [options]\n"
    "qtshare-import collect --out PREFIX MANIFEST | DIR...",
    "Writes qtshare analysis folders (parameters, pedigree.dat, markers.tsv) from PLINK or VCF data.",
};

// A row gives the name, the placeholder of its value (nullptr for a flag), the help text and, for
// some, the default to show. The defaults taken from Settings{} follow the struct, but those of
// --pheno-col, --max-mendel-rate and --memory are written out here and again where the value is
// set, so both places must change together.
const OptionRow kImportOptions[] = {
    {"bfile", "PREFIX", "PLINK binary fileset PREFIX.bed/.bim/.fam (SNP-major)"},
    {"file", "PREFIX", "PLINK text fileset PREFIX.ped/.map"},
    {"vcf", "FILE", "VCF or BCF, plain or bgzipped (needs --fam)"},
    {"fam", "FILE", "pedigree for --vcf: FID IID father mother sex trait (.fam or PED-style)"},
    {"pheno", "FILE", "trait from a phenotype file: FID IID values..., -9 and NA missing"},
    {"pheno-name", "NAME", "phenotype column by its header name"},
    {"pheno-col", "N", "phenotype column by number, 1 = first after FID IID", "1"},
    {"chr", "NAME", "only this chromosome (\"chr6\" and \"6\" match)"},
    {"from-bp", "BP", "first base-pair position kept (with --chr)", "0"},
    {"to-bp", "BP", "last base-pair position kept (with --chr)", "the chromosome's end"},
    {"extract", "FILE", "only the variant IDs listed, first field of each line"},
    {"exclude", "FILE", "leave out the variant IDs listed, first field of each line"},
    {"map", "FILE", "chromosome and bp of each variant: ID CHROM BP per line (others left out)"},
    {"keep", "FILE", "only the people listed: FID IID per line"},
    {"remove", "FILE", "leave out the people listed: FID IID per line"},
    {"mind", "RATE", "leave out the genotypes of people missing more than RATE of the variants", "no filter"},
    {"geno", "RATE", "leave out variants missing in more than RATE of the people", "no filter"},
    {"maf", "FREQ", "leave out variants whose minor allele frequency in the founders is below FREQ", "no filter"},
    {"missing-phenotype", "V", "trait and covariate value that means missing (NA always does)", "-9"},
    {"covar", "FILE", "covariates FID IID values... (optional FID IID header): the trait becomes the residual"},
    {"covar-name", "LIST", "covariates by header name, e.g. age,sex or pc1-pc4", "all"},
    {"covar-number", "LIST", "covariates by number, 1 = first after IID, e.g. 1,3-5", "all"},
    {"out", "DIR", "analysis folder to write (created if needed)"},
    {"window", "W", "one folder per window reporting at most W markers, all chromosomes, plus DIR/manifest.tsv"},
    {"flank", "F", "markers of context added on each side of a window (analysed, not reported)", "0"},
    {"ft", "N", "analysis type FT (2 = association test, 1 = estimation only)", std::to_string(Settings{}.FT)},
    {"indicator", "N", "Indicator (0 = centre the trait on the offspring mean)", std::to_string(Settings{}.Indicator)},
    {"permu", "N", "number of sign-flip permutations", std::to_string(Settings{}.permu)},
    {"block", "N", "markers per block of the haplotype estimation", std::to_string(Settings{}.block)},
    {"merge", "ALPHA", "merge haplotypes rarer than ALPHA (INDM 1)", "no merging"},
    {"mendel-fail", nullptr, "stop on Mendelian errors instead of setting them missing"},
    {"max-mendel-rate", "RATE", "stop when more family-marker pairs than RATE have Mendelian errors", "0.05"},
    {"force", nullptr, "replace the outputs of an earlier import or qtshare run in DIR"},
    {"threads", "N", "threads to use; the folders are the same for every N", "the CPUs available"},
    {"memory", "MB", "memory for the genotypes read and coded at once; the folders are "
                     "the same for every MB", "768"},
};

const ProgramText kCollect = {
    "qtshare-import",
    "qtshare-import collect --out PREFIX MANIFEST | DIR...",
    "Collects the p-values of finished qtshare runs into two tables: PREFIX.snps.tsv, one row per SNP\n"
    "(chrom pos id alleles window p p_bound p_se permutations test), and PREFIX.windows.tsv, one row\n"
    "per window (window chrom first_bp last_bp markers core_markers overall_p overall_bound overall_se\n"
    "permutations min_p min_p_bound min_p_id test).  MANIFEST is the manifest.tsv of a windowed import\n"
    "(or its folder): each window reports its core markers.  DIR... are analysis folders, numbered as\n"
    "windows 1, 2, ..., each reporting all its markers.  Both tables state the genome-wide correction:\n"
    "Bonferroni over windows on each window's overall p-value.",
    static_cast<int>(kWholeMax),
    "collect",
};

const OptionRow kCollectOptions[] = {
    {"out", "PREFIX", "the tables PREFIX.snps.tsv and PREFIX.windows.tsv (FOLDER/: FOLDER/snps.tsv, ...)"},
};

// The command line read in steps, each the options of one kind; the order
// of the steps is the order in which faults are told.

int count(const Options& given, const char* name) { return given.given(name) ? 1 : 0; }

// The lower limit may lie above the fallback: --window has limit 1 and fallback 0, so that 0 can
// stand for an option not given.
long whole(const Options& given, const char* name, long lowest, long fallback) {
  return given.whole(name, lowest, kWholeMax, fallback);
}

// A rate or frequency in [0, 1], or the fallback when not given.
double rate(const Options& given, const char* name, double fallback) {
  // The fallback skips the range test, which lets the filters use -1 for not given: no accepted
  // rate can be negative. Both 0 and 1 are accepted.
  if (!count(given, name)) return fallback;
  double v = 0;
  if (!parse_real(given.text(name), v) || v < 0 || v > 1)
    throw UsageError("--" + std::string(name) + ": expected a number from 0 to 1, found " + shown(given.text(name)));
  return v;
}

// --step was the window's stride before windows had flanks.
void refuse_step(int argc, char** argv, int first) {
  // Looks at the raw arguments, because --step is not in the option table. The rfind at position 0
  // is a prefix test, so --step=5 is caught as well as --step 5, while a longer name such as
  // --steps is left to the parser.
  for (int k = first; k < argc; ++k)
    if (std::string(argv[k]) == "--step" || std::string(argv[k]).rfind("--step=", 0) == 0)
      throw UsageError("--step is replaced by --flank: windows of W reported markers with F markers of context "
                       "on each side report every marker once");
}

// Exactly one input fileset, and the output folder.
void read_inputs(const Options& given, ImportOptions& opt) {
  opt.bfile = given.text("bfile");
  opt.pedfile = given.text("file");
  opt.vcf = given.text("vcf");
  opt.fam = given.text("fam");
  // Counting catches both faults at once: no input gives 0, and --bfile with --vcf gives 2.
  const int inputs = count(given, "bfile") + count(given, "file") + count(given, "vcf");
  if (inputs != 1) throw UsageError("give exactly one of --bfile, --file and --vcf");
  if (!opt.vcf.empty() && opt.fam.empty()) throw UsageError("--vcf needs --fam (the pedigree)");
  if (opt.vcf.empty() && count(given, "fam") > 0) throw UsageError("--fam goes with --vcf only");
  opt.out = given.text("out");
  if (opt.out.empty()) throw UsageError("--out DIR is needed");
}

// The trait from a phenotype file, chosen by name or by column.
void read_phenotype(const Options& given, ImportOptions& opt) {
  opt.use_pheno = count(given, "pheno") > 0;
  opt.pheno.file = given.text("pheno");
  opt.pheno.name = given.text("pheno-name");
  // Without a phenotype file these would have nothing to choose from, so they are refused rather
  // than ignored.
  if (!opt.use_pheno && (count(given, "pheno-name") || count(given, "pheno-col")))
    throw UsageError("--pheno-name and --pheno-col go with --pheno");
  if (count(given, "pheno-name") && count(given, "pheno-col"))
    throw UsageError("give --pheno-name or --pheno-col, not both");
  // The column is 1 whenever --pheno-col is absent, also when a name was given or there is no
  // phenotype file, so its value does not tell that a column was asked for.
  opt.pheno.column = static_cast<int>(whole(given, "pheno-col", 1, 1));
}

// Which variants and people are kept.
void read_selection(const Options& given, ImportOptions& opt) {
  Selection& sel = opt.selection;
  sel.chrom = given.text("chr");
  if (sel.chrom.empty() && (count(given, "from-bp") || count(given, "to-bp")))
    throw UsageError("--from-bp and --to-bp go with --chr");
  sel.from = whole(given, "from-bp", 0, 0);
  // -1 marks an open upper end, which keeps 0 usable as a real limit. The order check skips it;
  // from 500 to 400 is refused, and equal ends pass.
  sel.to = count(given, "to-bp") ? whole(given, "to-bp", 0, 0) : -1;
  if (sel.to >= 0 && sel.to < sel.from) throw UsageError("--to-bp is before --from-bp");
  opt.extract = given.text("extract");
  opt.exclude = given.text("exclude");
  opt.map = given.text("map");
  opt.keep = given.text("keep");
  opt.remove = given.text("remove");
}

// PLINK's filters, the limit of Mendelian errors and the missing-trait code.
void read_filters(const Options& given, ImportOptions& opt) {
  opt.mind = rate(given, "mind", -1);
  opt.geno = rate(given, "geno", -1);
  opt.maf = rate(given, "maf", -1);
  // rate() lets through values up to 1, but the rarer allele cannot have a frequency above one
  // half, so 0.6 is refused here. The -1 of an absent --maf passes.
  if (opt.maf > 0.5)
    throw UsageError("--maf: expected a frequency of at most 0.5, found " + shown(given.text("maf")));
  // The fallback is the value opt already holds, so the initial value in ImportOptions stands when
  // the option is absent.
  opt.max_mendel_rate = rate(given, "max-mendel-rate", opt.max_mendel_rate);
  if (count(given, "missing-phenotype")) {
    double v = 0;
    // Kept as the text typed; the number is parsed only to check it. Without the option, the
    // default in TraitRules is left alone.
    opt.traits.missing = given.text("missing-phenotype");
    if (!parse_real(opt.traits.missing, v))
      throw UsageError("--missing-phenotype: expected a number, found " + shown(opt.traits.missing));
  }
}

// The two lists are passed on as typed. An unknown name or a malformed range is not noticed here,
// only a list without its file or both kinds of list together.
void read_covariates(const Options& given, ImportOptions& opt) {
  opt.covar = given.text("covar");
  opt.covar_names = given.text("covar-name");
  opt.covar_numbers = given.text("covar-number");
  if (opt.covar.empty() && (count(given, "covar-name") || count(given, "covar-number")))
    throw UsageError("--covar-name and --covar-number go with --covar");
  if (count(given, "covar-name") && count(given, "covar-number"))
    throw UsageError("give --covar-name or --covar-number, not both");
}

// --force, the threads and the memory of the import, and its windows.
void read_run(const Options& given, ImportOptions& opt) {
  opt.force = count(given, "force") > 0;
  opt.threads = static_cast<int>(given.whole("threads", 1, 4096, qt::available_threads()));
  // Megabytes become bytes by the shift: 768 gives 805306368. The cast comes first so that the
  // shift is done in size_t, and the upper limit of 2^30 MB makes 2^50 bytes, which fits 64 bits.
  opt.memory = static_cast<std::size_t>(given.whole("memory", 1, 1L << 30, 768)) << 20;
  // Tests whether the options were given, not their values, so even --flank 0 needs --window.
  if (count(given, "flank") && !count(given, "window")) throw UsageError("--flank goes with --window");
  opt.window = static_cast<int>(whole(given, "window", 1, 0));
  opt.flank = static_cast<int>(whole(given, "flank", 0, 0));
}

// What the written parameters file asks of qtshare.
void read_settings(const Options& given, ImportOptions& opt) {
  Settings& s = opt.settings;
  // These two accept negative numbers, while the counts below must be at least 1. Each fallback is
  // the current setting, so the defaults live in Settings alone.
  s.FT = static_cast<int>(whole(given, "ft", -kWholeMax, s.FT));
  s.Indicator = static_cast<int>(whole(given, "indicator", -kWholeMax, s.Indicator));
  s.permu = static_cast<int>(whole(given, "permu", 1, s.permu));
  s.block = static_cast<int>(whole(given, "block", 1, s.block));
  if (count(given, "merge")) {
    double alpha = 0;
    s.merge = true;
    s.alpha = given.text("merge");
    // Both ends are excluded here, unlike in rate(), so 0 and 1 are refused. The parsed alpha
    // serves only this test; the setting keeps the text as typed.
    if (!parse_real(s.alpha, alpha) || alpha <= 0 || alpha >= 1)
      throw UsageError("--merge: expected a frequency between 0 and 1, found " + shown(s.alpha));
  }
  opt.mendel_fail = count(given, "mendel-fail") > 0;
}

}  // namespace

// Each call builds a new Options from the constant tables, so main can ask for one to print the
// usage after a parse has thrown.
Options import_command_line() { return Options(kImport, kImportOptions); }
Options collect_command_line() { return Options(kCollect, kCollectOptions); }

bool parse_import_options(int argc, char** argv, int first, ImportOptions& opt) {
  // Comes before parsing, so the advice about --flank is given instead of the parser's own answer,
  // even when --help is also present.
  refuse_step(argc, argv, first);
  Options given = import_command_line();
  // On false opt is untouched, and main ends with status 0 without running an import.
  if (!given.parse(argc, argv, first)) return false;
  read_inputs(given, opt);
  read_phenotype(given, opt);
  read_selection(given, opt);
  read_filters(given, opt);
  read_covariates(given, opt);
  read_run(given, opt);
  read_settings(given, opt);
  return true;
}

}  // namespace qt::import
