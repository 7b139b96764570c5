// qtshare-simulate: writes an analysis folder of simulated nuclear families
// (parameters, pedigree data file, simulation.txt) for qtshare to run in.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "earlier_outputs.h"
#include "generator.h"
#include "memory.h"
#include "support/folder_lock.h"
#include "support/linereader.h"
#include "support/message.h"
#include "support/options.h"
#include "support/out_of_memory.h"
#include "support/streams.h"
#include "support/text_format.h"
#include "support/threads.h"

namespace {

using qt::gen::Design;

const qt::ProgramText kProgram = {
    "qtshare-simulate",
    "qtshare-simulate --out DIR | --plink PREFIX | --vcf FILE [options]",
    "Simulates nuclear families genotyped at linked markers, with a quantitative trait in the\n"
    "offspring, and writes an analysis folder for qtshare: \"parameters\", the pedigree data\n"
    "file and \"simulation.txt\" (every setting, to reproduce the folder). Run qtshare in the\n"
    "folder to analyse it. --plink and --vcf write the same study as PLINK or VCF files, beside\n"
    "the folder or in its place, for qtshare-import and other programs.",
};

// Formats the real defaults shown in the option table, so that the help text follows the values in
// Design.
std::string real(double x) { return qt::number_text(x); }

// A Design with no option applied, read by rows() for the defaults it shows. The design that is
// simulated is a separate one, in Settings.
const Design kDefaults;

const std::vector<qt::OptionRow>& rows() {
  const Design& d = kDefaults;
  // Static like the table below and initialised before it, so the pointer that c_str() gives to
  // the preset row stays valid for as long as the table is used.
  static const std::string preset_help = "start from a benchmark size: " + qt::gen::preset_summary() +
                                         "; the other options change it, wherever they stand";
  // Each row gives a name without its dashes, the value's placeholder (nullptr for a switch that
  // takes none), the help text and the default as shown. The defaults here are only text: changing
  // one does not change the design. A name must be spelled as in kIntFields, kRealFields, apply()
  // or read_settings(), which look options up by it.
  static const std::vector<qt::OptionRow> table = {
      {"out", "DIR", "folder to write; created if needed, its parameters, pedigree and settings are replaced",
       "none; one of --out, --plink, --vcf is required"},
      {"plink", "PREFIX",
       "also write PREFIX.bed/.bim/.fam (PLINK 1 binary; a marker with K alleles becomes K-1 biallelic variants "
       "mN_1..mN_K-1; a genotype with a missing allele is missing)",
       "none"},
      {"vcf", "FILE",
       "also write FILE (VCF 4.2, BGZF-compressed when it ends in .gz; needs htslib) and its pedigree, "
       "FILE without .vcf or .vcf.gz plus .fam",
       "none"},
      {"chromosomes", "N",
       "split the markers evenly over N chromosomes (1 to 22), inherited independently, positions restarting; "
       "only --plink and --vcf hold more than one",
       std::to_string(d.chromosomes)},
      {"chromosome-x", nullptr,
       "the last chromosome is an X: fathers pass their one X to daughters, nothing to sons; males are "
       "written homozygous; a folder (one chromosome) also gets x_sexes.txt: run qtshare --x-chromosome x_sexes.txt",
       "off"},
      {"preset", "M|L|X",
       preset_help.c_str(),
       "none"},
      {"families", "N", "number of nuclear families", std::to_string(d.families)},
      {"offspring", "N", "offspring per family, the same for every family (sets both bounds below)",
       std::to_string(d.offspring_min)},
      {"offspring-min", "N", "fewest offspring of a family (at least 1)", std::to_string(d.offspring_min)},
      {"offspring-max", "N", "most offspring of a family; counts are uniform between the bounds",
       std::to_string(d.offspring_max)},
      {"markers", "N", "number of markers", std::to_string(d.markers)},
      {"first-position", "BP", "position of the first marker, in bp", real(d.first_position)},
      {"spacing", "BP", "mean distance between neighbouring markers, in bp", real(d.spacing)},
      {"spacing-jitter", "F", "gaps are uniform in spacing*(1-F)..spacing*(1+F); 0 gives equal spacing",
       real(d.spacing_jitter)},
      {"multiallelic", "F", "share of markers with 3 to --max-alleles alleles; the others are biallelic",
       real(d.multiallelic_share)},
      {"max-alleles", "K", "most alleles of a multi-allelic marker (3 or more)", std::to_string(d.max_alleles)},
      {"pool", "N", "ancestral haplotypes of which founder haplotypes are mosaics; fewer means more LD",
       std::to_string(d.pool)},
      {"ancestral-recombination", "R",
       "rate, in cM per Mb, at which a founder haplotype switches between pool haplotypes",
       real(d.ancestral_recombination)},
      {"mutation", "F", "chance that a founder allele differs from its pool haplotype", real(d.mutation)},
      {"recombination", "R", "meiotic recombination rate in cM per Mb (Haldane's map function)",
       real(d.recombination)},
      {"missing", "F", "chance that an allele (or a genotype, see --missing-mode) is missing", real(d.missing)},
      {"missing-mode", "allele|genotype", "lose alleles one at a time, or both alleles of a genotype together",
       d.missing_mode == qt::gen::MissingMode::per_genotype ? "genotype" : "allele"},
      {"errors", "F",
       "chance that a called allele is replaced by another allele of its marker. Keep 0 unless "
       "the errors are the point: qtshare stops with a typing error at the first family whose "
       "genotypes at a marker no pair of parental genotypes explains",
       real(d.errors)},
      {"effect", "B", "trait = B * (copies of the effect allele at the effect marker) + N(0,1); 0 is the null",
       real(d.effect)},
      {"effect-marker", "M", "marker carrying the effect (1-based; 0 = the middle marker, (markers+1)/2)", "0"},
      {"effect-allele", "A", "allele with the effect; allele 1 is the minor allele of a biallelic marker",
       std::to_string(d.effect_allele)},
      {"effect-marker-alleles", "K", "give the effect marker K alleles (2 to 100); 0 keeps the map's count",
       "0"},
      {"effect-haplotypes", "N",
       "put the effect allele on exactly N of the --pool ancestral haplotypes (0 draws it as at any marker)", "0"},
      {"untyped", nullptr,
       "the effect marker drives the trait but is left out of every file (an untyped causal variant)", "off"},
      {"seed", "S", "seed of the simulation; the same settings and seed give byte-identical files",
       std::to_string(d.seed)},
      {"permutations", "N", "sign-flip permutations of the test, written to the parameters file",
       std::to_string(d.permutations)},
      {"block", "N", "markers per block of the haplotype estimation", std::to_string(d.block)},
      {"merge", nullptr, "merge rare haplotypes before the test (cut-off --alpha)", d.merge ? "on" : "off"},
      {"alpha", "F", "frequency below which a haplotype is rare, when merging", real(d.alpha)},
      {"estimate-only", nullptr, "write analysis type 1: estimate haplotypes, no test", "off"},
      {"raw-trait", nullptr, "do not centre the trait (indicator 1)", "off"},
      {"pedigree", "NAME", "name of the pedigree data file", d.pedigree_file},
      {"result", "NAME", "name of qtshare's output file", d.result_file},
      {"force", nullptr, "replace the outputs of an earlier qtshare run in DIR", "off"},
  };
  return table;
}

// Options whose value goes straight into one field of the design; the
// ranges are checked with the whole design, by qt::gen::check.
struct IntField {
  // The option's name as in rows(), without dashes.
  const char* name;
  // A pointer to member, so that one loop in apply() can set whichever field the matching row
  // names.
  int Design::*field;
};
struct RealField {
  const char* name;
  double Design::*field;
};
// A new whole-number option needs a row here and one in rows(). An option that sets more than one
// field, or takes words, gets a branch in apply() instead, as offspring does.
constexpr IntField kIntFields[] = {
    {"families", &Design::families},         {"offspring-min", &Design::offspring_min},
    {"offspring-max", &Design::offspring_max}, {"markers", &Design::markers},
    {"max-alleles", &Design::max_alleles},   {"pool", &Design::pool},
    {"effect-marker", &Design::effect_marker}, {"effect-allele", &Design::effect_allele},
    {"permutations", &Design::permutations}, {"block", &Design::block},
    {"chromosomes", &Design::chromosomes},   {"effect-marker-alleles", &Design::effect_marker_alleles},
    {"effect-haplotypes", &Design::effect_haplotypes},
};
constexpr RealField kRealFields[] = {
    {"first-position", &Design::first_position},
    {"spacing", &Design::spacing},
    {"spacing-jitter", &Design::spacing_jitter},
    {"multiallelic", &Design::multiallelic_share},
    {"ancestral-recombination", &Design::ancestral_recombination},
    {"mutation", &Design::mutation},
    {"recombination", &Design::recombination},
    {"missing", &Design::missing},
    {"errors", &Design::errors},
    {"effect", &Design::effect},
    {"alpha", &Design::alpha},
};

// Applies one option to the design.
void apply(const qt::Options& o, const std::string& name, Design& d) {
  // The two field tables come first and return on a match, so the chain of names below sees only
  // the options that need their own handling.
  for (const IntField& f : kIntFields)
    if (name == f.name) {
      // The limits passed here are only the widest a whole number may have. A value that makes no
      // sense for its field gets through at this point and is left to qt::gen::check, which sees
      // the finished design.
      d.*f.field = static_cast<int>(o.whole(name, -qt::kWholeMax, qt::kWholeMax, 0));
      return;
    }
  for (const RealField& f : kRealFields)
    if (name == f.name) {
      d.*f.field = o.real(name, -qt::kRealMax, qt::kRealMax, 0);
      return;
    }
  const std::string v = o.text(name);
  if (name == "offspring") {
    // Sets both bounds, so the order of application matters: offspring 4 followed by offspring-max
    // 6 gives 4 to 6, while the reverse order ends with 4 to 4.
    d.offspring_min = d.offspring_max = static_cast<int>(o.whole(name, -qt::kWholeMax, qt::kWholeMax, 0));
  } else if (name == "missing-mode") {
    if (v != "allele" && v != "genotype")
      throw qt::UsageError("--missing-mode: expected allele or genotype, found " + qt::quoted(v));
    d.missing_mode = v == "allele" ? qt::gen::MissingMode::per_allele : qt::gen::MissingMode::per_genotype;
  } else if (name == "seed") {
    const char* end = v.data() + v.size();
    // Parses straight into the design's seed. The number must reach the end of the text: for "12a"
    // the parse stops at the "a", ptr differs from end, and the option is refused rather than read
    // as 12.
    const auto [ptr, ec] = std::from_chars(v.data(), end, d.seed);
    if (ec != std::errc() || ptr != end || v.empty())
      throw qt::UsageError("--seed: expected a whole number of at least 0, found " + qt::quoted(v));
  } else if (name == "merge") {
    d.merge = true;
  } else if (name == "estimate-only") {
    d.analysis = 1;
  } else if (name == "raw-trait") {
    d.indicator = 1;
  } else if (name == "chromosome-x") {
    d.x_chromosome = true;
  } else if (name == "untyped") {
    // Only recorded here. The marker must still be simulated, as the trait depends on it; main()
    // calls drop_untyped after the simulation and before anything is written.
    d.untyped = true;
  } else if (name == "pedigree") {
    d.pedigree_file = v;
  } else if (name == "result") {
    d.result_file = v;
  }  // --force, --out, --plink and --vcf are read by read_settings
}

// The checked outcome of the command line. Once read_settings returns, at least one of out, plink
// and vcf is not empty, and the effect marker is a real marker number instead of the 0 that stands
// for the middle one.
struct Settings {
  Design design;
  std::string out;    // the analysis folder, or empty
  std::string plink;  // the PLINK prefix, or empty
  std::string vcf;    // the VCF file, or empty
  std::string vcf_fam;  // the VCF's pedigree, or empty when the PLINK fileset's .fam is the same file
};

// The pedigree beside a VCF: its name without .vcf or .vcf.gz, plus .fam.
std::string fam_beside(const std::string& vcf) {
  for (const char* suffix : {".vcf.gz", ".vcf"}) {
    const std::string s = suffix;
    // The name must be longer than the suffix, which also keeps the index of the character before
    // it in range. That character may not be a slash, so "dir/.vcf", with nothing before its
    // suffix, is refused. For "out/a.vcf.gz", 12 characters less the suffix's 7 leave "out/a", and
    // the result is "out/a.fam".
    if (vcf.size() > s.size() && vcf.compare(vcf.size() - s.size(), s.size(), s) == 0 && vcf[vcf.size() - s.size() - 1] != '/')
      return vcf.substr(0, vcf.size() - s.size()) + ".fam";
  }
  throw qt::UsageError("--vcf: the file name must end in .vcf or .vcf.gz, not " + qt::quoted(vcf));
}

// The preset first, so that the other options change it wherever they stand.
Settings read_settings(const qt::Options& o) {
  Settings s;
  // 0 means "the middle marker" until the number of markers is final; it is resolved further down.
  s.design.effect_marker = 0;
  if (o.given("preset") && !qt::gen::apply_preset(o.text("preset"), s.design))
    throw qt::UsageError("--preset: expected M, L or X, found " + qt::quoted(o.text("preset")));
  // The preset option matches no branch in apply(), so its turn in this loop does not undo options
  // applied before it.
  for (const auto& [name, value] : o.in_order()) apply(o, name, s.design);
  s.out = o.text("out");
  s.plink = o.text("plink");
  s.vcf = o.text("vcf");
  // An empty name means "not asked for" everywhere below, so an option given with an empty value
  // is refused here instead of being silently ignored.
  for (const char* name : {"out", "plink", "vcf"})
    if (o.given(name) && o.text(name).empty()) throw qt::UsageError(std::string("--") + name + " needs a name");
  if (s.out.empty() && s.plink.empty() && s.vcf.empty())
    throw qt::UsageError("--out DIR, --plink PREFIX or --vcf FILE is required");
  if (!s.vcf.empty()) {
    if (!qt::gen::vcf_available())
      throw qt::UsageError("--vcf: this qtshare-simulate was built without htslib (Debian package libhts-dev), so it "
                           "cannot write VCF; use --plink PREFIX");
    s.vcf_fam = fam_beside(s.vcf);
    // With --plink study and --vcf study.vcf both outputs would write study.fam; an empty name
    // leaves it to the PLINK fileset. Without --plink the right side is just ".fam", which
    // fam_beside never returns, since it requires a character before the suffix.
    if (s.vcf_fam == s.plink + ".fam") s.vcf_fam.clear();
  }
  // Has to follow the loop, because --markers or a preset may change the count, and precede the
  // check, so that the check sees the real number. 10 markers give 11 / 2 = 5, and 11 give 6.
  if (s.design.effect_marker == 0) s.design.effect_marker = (s.design.markers + 1) / 2;
  if (const std::string problem = qt::gen::check(s.design); !problem.empty()) throw qt::UsageError(problem);
  // The analysis folder has limits of its own, asked about only when one is to be written; a
  // design refused here may still be written with --plink or --vcf alone.
  if (!s.out.empty())
    if (const std::string problem = qt::gen::folder_refusal(s.design); !problem.empty())
      throw qt::UsageError(problem);
  // The second argument tells the estimate whether PLINK or VCF files are written as well.
  const double needed = qt::gen::memory_needed(s.design, !s.plink.empty() || !s.vcf.empty());
  const double available = static_cast<double>(qt::tools::memory_available());
  // An available amount of 0 skips the check, so the run is not refused for want of a figure.
  if (available > 0 && needed > available)
    throw qt::UsageError("these sizes need about " + qt::shown_bytes(needed) + " of memory, more than the " +
                         qt::shown_bytes(available) +
                         " this process may use; use fewer families, offspring or markers");
  return s;
}

}  // namespace

// Works in stages: settings are read and checked, the folder is claimed and cleared, the study is
// simulated once, and each requested output is written from that one sample. Refusals of the
// settings or the folder thus come before the long work starts. An input or write error ends with
// exit status 1.
int main(int argc, char** argv) {
  qt::end_run_when_memory_runs_out("qtshare-simulate", "use fewer families, offspring or markers, or a machine with more memory");
  qt::keep_standard_streams();  // no file it opens may take the place of stdout or stderr
  bool created_out = false;  // --out did not exist: a failure removes it again
  qt::Options options(kProgram, rows());
  Settings s;
  try {
    // A false result means there is nothing left to do, and the run ends as a success without
    // simulating.
    if (!options.parse(argc, argv)) return 0;
    s = read_settings(options);
  } catch (const qt::UsageError& e) {
    return qt::usage_exit(options, e.what());
  }
  try {
    // Two writers at once would interleave their files. The PLINK and VCF
    // files are no run's folder: they are only staged and renamed.
    if (!s.out.empty()) {
      std::error_code ec;
      // Must be asked before create_directories, after which the folder exists either way and the
      // answer would be lost.
      created_out = !std::filesystem::exists(s.out, ec);
      std::filesystem::create_directories(s.out, ec);  // a failure is reported when the folder is written
      // The lock is taken once the folder exists and before anything in it is looked at or
      // replaced, so that a run still writing there does not lose its files.
      if (!qt::lock_folder(s.out))
        throw qt::InputError(s.out + ": another program is writing in the folder (a qtshare-simulate or qtshare "
                             "run): wait for it to end, or choose another --out");
      // The result file's name is passed along because --result can change it, so a fixed list of
      // names would not cover it.
      qt::tools::replace_earlier_outputs(s.out, qt::tools::earlier_run_outputs(s.out, {s.design.result_file}),
                                         options.flag("force"));
      // A study in the folder (its parameters or pedigree) is replaced only
      // when asked, as the outputs of a run are.
      if (!options.flag("force"))
        for (const std::string& name : {std::string("parameters"), s.design.pedigree_file})
          if (std::filesystem::exists(std::filesystem::path(s.out) / name, ec))
            throw qt::InputError(s.out + ": the folder holds a study (" +
                                 (std::filesystem::path(s.out) / name).string() +
                                 "): give --force to replace it, or choose another --out");
    }
  } catch (const qt::InputError& e) {
    qt::print_error("qtshare-simulate", e.what());
    return 1;
  }
  // A folder this run made and could not fill (a full disk) does not stay.
  const auto remove_made_folder = [&] {
    std::error_code ec;
    // Needs both conditions: a folder that was there before is left alone even when empty, and one
    // that already holds a file is kept. Without --out, created_out stays false and no path is
    // touched.
    if (created_out && std::filesystem::is_empty(s.out, ec)) std::filesystem::remove(s.out, ec);
  };
  // Families, .bed rows, VCF records and their compressed blocks are made on
  // the CPUs this process may use; the files do not depend on how many.
  qt::use_threads(qt::available_threads());
  // One sample serves all outputs, so the folder, the PLINK files and the VCF describe the same
  // families and genotypes.
  qt::gen::Sample sample = qt::gen::simulate(s.design, false);
  qt::gen::drop_untyped(s.design, sample);
  // Counts come from the sample as it stands when called, not from the design, so a marker left
  // out by drop_untyped is not counted. The seed is cast because %llu requires exactly that type.
  auto wrote = [&](const std::string& what) {
    std::printf("qtshare-simulate: wrote %s: %zu families, %d individuals, %zu markers, seed %llu\n", what.c_str(),
                sample.families.size(), sample.individuals(), sample.markers.size(),
                static_cast<unsigned long long>(s.design.seed));
  };
  // One possible output. An empty name means it was not requested; write returns the text of a
  // problem, or an empty string on success. name is a reference into s, which therefore has to
  // outlive the table.
  struct Output {
    const std::string& name;
    std::string (*write)(const Settings&, const qt::gen::Sample&);
    std::string shown;
  };
  // The lambdas capture nothing, which is what lets them convert to the plain function pointers in
  // Output; all they need comes in through the settings and the sample.
  const Output outputs[] = {
      {s.out, [](const Settings& t, const qt::gen::Sample& x) { return qt::gen::write_folder(t.out, t.design, x); },
       s.out},
      {s.plink, [](const Settings& t, const qt::gen::Sample& x) { return qt::gen::write_plink(t.plink, x); },
       s.plink + ".bed/.bim/.fam"},
      {s.vcf, [](const Settings& t, const qt::gen::Sample& x) { return qt::gen::write_vcf(t.vcf, t.vcf_fam, x); },
       s.vcf + (s.vcf_fam.empty() ? "" : " and " + s.vcf_fam)},
  };
  for (const Output& out : outputs) {
    if (out.name.empty()) continue;
    // The first failure ends the run, and outputs finished before it stay. If the PLINK files fail
    // after the folder was filled, remove_made_folder finds the folder not empty and keeps it.
    if (const std::string problem = out.write(s, sample); !problem.empty()) {
      qt::print_error("qtshare-simulate", problem);
      remove_made_folder();
      return 1;
    }
    wrote(out.shown);
  }
  // The messages may still sit in the output buffer, so a failure to write them shows only at this
  // flush. It makes the exit status 1 although the files themselves have been written.
  return qt::flush_standard_output("qtshare-simulate") ? 0 : 1;
}
