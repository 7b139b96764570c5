#include "options.h"

#include <cstdio>
#include <map>

#include "error.h"
#include "textfile.h"

namespace qt::import {
namespace {

struct OptionRow {
  const char* name;
  const char* arg;  // nullptr for a switch
  const char* help;
  const char* fallback;  // the default shown in the help, or nullptr
};

constexpr OptionRow kOptions[] = {
    {"bfile", "PREFIX", "PLINK binary fileset PREFIX.bed/.bim/.fam (SNP-major)", nullptr},
    {"file", "PREFIX", "PLINK text fileset PREFIX.ped/.map", nullptr},
    {"vcf", "FILE", "VCF or BCF, plain or bgzipped (needs --fam)", nullptr},
    {"fam", "FILE", "pedigree for --vcf: FID IID father mother sex trait (.fam or PED-style)", nullptr},
    {"pheno", "FILE", "trait from a phenotype file: FID IID values..., -9 and NA missing", nullptr},
    {"pheno-name", "NAME", "phenotype column by its header name", nullptr},
    {"pheno-col", "N", "phenotype column by number, 1 = first after FID IID", "1"},
    {"chr", "NAME", "only this chromosome (\"chr6\" and \"6\" match)", nullptr},
    {"from-bp", "BP", "first base-pair position kept (with --chr)", "0"},
    {"to-bp", "BP", "last base-pair position kept (with --chr)", "the chromosome's end"},
    {"extract", "FILE", "only the variant IDs listed, first field of each line", nullptr},
    {"out", "DIR", "analysis folder to write (created if needed)", nullptr},
    {"window", "W", "one folder per window of W markers, plus DIR/manifest.tsv", nullptr},
    {"step", "S", "markers between the starts of two windows", "W"},
    {"ft", "N", "analysis type FT (2 = association test, 1 = estimation only)", "2"},
    {"indicator", "N", "Indicator (0 = centre the trait on the offspring mean)", "0"},
    {"permu", "N", "number of sign-flip permutations", "10000"},
    {"block", "N", "markers per block of the haplotype estimation", "5"},
    {"merge", "ALPHA", "merge haplotypes rarer than ALPHA (INDM 1)", "no merging"},
    {"mendel-fail", nullptr, "stop on Mendelian errors instead of setting them missing", nullptr},
    {"help", nullptr, "show this help", nullptr},
    {"version", nullptr, "show the version", nullptr},
};

const OptionRow* find_option(const std::string& name) {
  for (const OptionRow& o : kOptions)
    if (name == o.name) return &o;
  return nullptr;
}

long whole(const std::map<std::string, std::string>& given, const std::string& name, long lowest, long fallback) {
  const auto it = given.find(name);
  if (it == given.end()) return fallback;
  long v = 0;
  if (!parse_long(it->second, v) || v < lowest || v > 2147483647L)
    throw UsageError("--" + name + ": expected a whole number" +
                     (lowest > -2147483647L ? " of at least " + std::to_string(lowest) : "") + ", found " +
                     shown(it->second));
  return v;
}

std::string text(const std::map<std::string, std::string>& given, const std::string& name) {
  const auto it = given.find(name);
  return it == given.end() ? std::string() : it->second;
}

}  // namespace

std::string import_usage() {
  std::string u =
      "Usage: qtshare-import (--bfile PREFIX | --file PREFIX | --vcf FILE --fam FILE) --out DIR [options]\n"
      "       qtshare-import collect [--out FILE] MANIFEST | DIR...\n"
      "Writes qtshare analysis folders (parameters, pedigree.dat, markers.tsv) from PLINK or VCF data.\n\n"
      "Options:\n";
  for (const OptionRow& o : kOptions) {
    std::string left = std::string("  --") + o.name + (o.arg ? std::string(" ") + o.arg : "");
    if (left.size() < 22) left.resize(22, ' ');
    else left += "  ";
    u += left + o.help + (o.fallback ? std::string(" [") + o.fallback + "]" : "") + "\n";
  }
  return u;
}

std::string collect_usage() {
  return "Usage: qtshare-import collect [--out FILE] MANIFEST | DIR...\n"
         "Collects the p-values of finished qtshare runs into one table (standard output or FILE):\n"
         "window, marker, id, chrom, pos, pvalue, overall.  MANIFEST is the manifest.tsv of a\n"
         "windowed import (or its folder); DIR... are analysis folders, numbered as windows 1, 2, ...\n";
}

bool parse_import_options(int argc, char** argv, int first, ImportOptions& opt) {
  std::map<std::string, std::string> given;
  for (int k = first; k < argc; ++k) {
    std::string a = argv[k];
    if (a.rfind("--", 0) != 0 || a.size() == 2) throw UsageError("unexpected argument " + shown(a));
    std::string name = a.substr(2), value;
    const std::size_t eq = name.find('=');
    const bool inline_value = eq != std::string::npos;
    if (inline_value) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    const OptionRow* o = find_option(name);
    if (o == nullptr) throw UsageError("unknown option --" + name);
    if (o->arg == nullptr) {
      if (inline_value) throw UsageError("--" + name + " takes no value");
    } else if (!inline_value) {
      if (k + 1 >= argc) throw UsageError("--" + name + " needs a value (" + o->arg + ")");
      value = argv[++k];
    }
    if (given.count(name) > 0) throw UsageError("--" + name + " given twice");
    given[name] = value;
  }
  if (given.count("help") > 0) {
    std::fputs(import_usage().c_str(), stdout);
    return false;
  }
  if (given.count("version") > 0) {
    std::printf("qtshare-import %s\n", QTSHARE_VERSION);
    return false;
  }
  opt.bfile = text(given, "bfile");
  opt.pedfile = text(given, "file");
  opt.vcf = text(given, "vcf");
  opt.fam = text(given, "fam");
  const int inputs = given.count("bfile") + given.count("file") + given.count("vcf");
  if (inputs != 1) throw UsageError("give exactly one of --bfile, --file and --vcf");
  if (!opt.vcf.empty() && opt.fam.empty()) throw UsageError("--vcf needs --fam (the pedigree)");
  if (opt.vcf.empty() && given.count("fam") > 0) throw UsageError("--fam goes with --vcf only");
  opt.out = text(given, "out");
  if (opt.out.empty()) throw UsageError("--out DIR is needed");

  opt.use_pheno = given.count("pheno") > 0;
  opt.pheno.file = text(given, "pheno");
  opt.pheno.name = text(given, "pheno-name");
  if (!opt.use_pheno && (given.count("pheno-name") || given.count("pheno-col")))
    throw UsageError("--pheno-name and --pheno-col go with --pheno");
  if (given.count("pheno-name") && given.count("pheno-col"))
    throw UsageError("give --pheno-name or --pheno-col, not both");
  opt.pheno.column = static_cast<int>(whole(given, "pheno-col", 1, 1));

  Selection& sel = opt.selection;
  sel.chrom = text(given, "chr");
  if (sel.chrom.empty() && (given.count("from-bp") || given.count("to-bp")))
    throw UsageError("--from-bp and --to-bp go with --chr");
  sel.from = whole(given, "from-bp", 0, 0);
  sel.to = given.count("to-bp") ? whole(given, "to-bp", 0, 0) : -1;
  if (sel.to >= 0 && sel.to < sel.from) throw UsageError("--to-bp is before --from-bp");
  opt.extract = text(given, "extract");

  if (given.count("step") && !given.count("window")) throw UsageError("--step goes with --window");
  opt.window = static_cast<int>(whole(given, "window", 1, 0));
  opt.step = static_cast<int>(whole(given, "step", 1, opt.window));

  Settings& s = opt.settings;
  s.FT = static_cast<int>(whole(given, "ft", -2147483647L, 2));
  s.Indicator = static_cast<int>(whole(given, "indicator", -2147483647L, 0));
  s.permu = static_cast<int>(whole(given, "permu", 1, 10000));
  s.block = static_cast<int>(whole(given, "block", 1, 5));
  if (given.count("merge")) {
    double alpha = 0;
    s.merge = true;
    s.alpha = given["merge"];
    if (!parse_real(s.alpha, alpha) || alpha <= 0 || alpha >= 1)
      throw UsageError("--merge: expected a frequency between 0 and 1, found " + shown(s.alpha));
  }
  opt.mendel_fail = given.count("mendel-fail") > 0;
  return true;
}

}  // namespace qt::import
