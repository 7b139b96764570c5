// qtshare-simulate: writes an analysis folder of simulated nuclear families
// (parameters, pedigree data file, simulation.txt) for qtshare to run in.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "generator.h"

namespace {

using qt::gen::Design;

constexpr const char* usage = "Usage: qtshare-simulate --out DIR [options]   (--help lists the options)\n";

struct Settings {
  Design design;
  std::string out;
};

struct Option {
  const char* name;
  const char* value;  // placeholder of the value, nullptr for a switch
  const char* help;
  std::function<std::string(const Settings&)> shown;  // the default, as shown by --help
  std::function<bool(Settings&, const std::string&)> set;
};

bool to_int(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty();
}

bool to_seed(const std::string& text, std::uint64_t& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty();
}

bool to_real(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return *end == '\0';
}

std::string real(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", x);
  return text;
}

// Options whose value goes straight into one field of the design.
Option integer(const char* name, const char* value, const char* help, int Design::*field) {
  return {name, value, help, [field](const Settings& s) { return std::to_string(s.design.*field); },
          [field](Settings& s, const std::string& v) { return to_int(v, s.design.*field); }};
}

Option number(const char* name, const char* value, const char* help, double Design::*field) {
  return {name, value, help, [field](const Settings& s) { return real(s.design.*field); },
          [field](Settings& s, const std::string& v) { return to_real(v, s.design.*field); }};
}

Option word(const char* name, const char* value, const char* help, std::string Design::*field) {
  return {name, value, help, [field](const Settings& s) { return s.design.*field; },
          [field](Settings& s, const std::string& v) {
            s.design.*field = v;
            return true;
          }};
}

const std::vector<Option>& options() {
  static const std::vector<Option> table = {
      {"out", "DIR", "folder to write; created if needed, files in it are replaced",
       [](const Settings&) { return std::string("required"); },
       [](Settings& s, const std::string& v) {
         s.out = v;
         return !v.empty();
       }},
      {"preset", "M|L|X",
       "start from a benchmark size: M 300 trios x 60 biallelic markers, L 2000 trios x 200 markers, X 5000 "
       "families of 1-3 offspring x 300 markers (a tenth multi-allelic); the other options change it, "
       "wherever they stand",
       [](const Settings&) { return std::string("none"); },
       [](Settings& s, const std::string& v) { return qt::gen::apply_preset(v, s.design); }},
      integer("families", "N", "number of nuclear families", &Design::families),
      {"offspring", "N", "offspring per family, the same for every family (sets both bounds below)",
       [](const Settings&) { return std::string("1"); },
       [](Settings& s, const std::string& v) {
         return to_int(v, s.design.offspring_min) && to_int(v, s.design.offspring_max);
       }},
      integer("offspring-min", "N", "fewest offspring of a family (at least 1)", &Design::offspring_min),
      integer("offspring-max", "N", "most offspring of a family; counts are uniform between the bounds",
              &Design::offspring_max),
      integer("markers", "N", "number of markers", &Design::markers),
      number("first-position", "BP", "position of the first marker, in bp", &Design::first_position),
      number("spacing", "BP", "mean distance between neighbouring markers, in bp", &Design::spacing),
      number("spacing-jitter", "F",
             "gaps are uniform in spacing*(1-F)..spacing*(1+F); 0 gives equal spacing",
             &Design::spacing_jitter),
      number("multiallelic", "F", "share of markers with 3 to --max-alleles alleles; the others are biallelic",
             &Design::multiallelic_share),
      integer("max-alleles", "K", "most alleles of a multi-allelic marker (3 or more)", &Design::max_alleles),
      integer("pool", "N", "ancestral haplotypes of which founder haplotypes are mosaics; fewer means more LD",
              &Design::pool),
      number("ancestral-recombination", "R",
             "rate, in cM per Mb, at which a founder haplotype switches between pool haplotypes",
             &Design::ancestral_recombination),
      number("mutation", "F", "chance that a founder allele differs from its pool haplotype", &Design::mutation),
      number("recombination", "R", "meiotic recombination rate in cM per Mb (Haldane's map function)",
             &Design::recombination),
      number("missing", "F", "chance that an allele (or a genotype, see --missing-mode) is missing",
             &Design::missing),
      {"missing-mode", "allele|genotype", "lose alleles one at a time, or both alleles of a genotype together",
       [](const Settings& s) {
         return std::string(s.design.missing_mode == qt::gen::MissingMode::per_genotype ? "genotype" : "allele");
       },
       [](Settings& s, const std::string& v) {
         if (v != "allele" && v != "genotype") return false;
         s.design.missing_mode =
             v == "allele" ? qt::gen::MissingMode::per_allele : qt::gen::MissingMode::per_genotype;
         return true;
       }},
      number("errors", "F",
             "chance that a called allele is replaced by another allele of its marker. Keep 0 unless "
             "the errors are the point: qtshare stops with a typing error at the first family whose "
             "genotypes at a marker no pair of parental genotypes explains",
             &Design::errors),
      number("effect", "B", "trait = B * (copies of the effect allele at the effect marker) + N(0,1); 0 is the null",
             &Design::effect),
      {"effect-marker", "M", "marker carrying the effect (1-based; 0 = the middle marker, (markers+1)/2)",
       [](const Settings&) { return std::string("0"); },
       [](Settings& s, const std::string& v) { return to_int(v, s.design.effect_marker); }},
      integer("effect-allele", "A", "allele with the effect; allele 1 is the minor allele of a biallelic marker",
              &Design::effect_allele),
      {"seed", "S", "seed of the simulation; the same settings and seed give byte-identical files",
       [](const Settings& s) { return std::to_string(s.design.seed); },
       [](Settings& s, const std::string& v) { return to_seed(v, s.design.seed); }},
      integer("permutations", "N", "sign-flip permutations of the test, written to the parameters file",
              &Design::permutations),
      integer("block", "N", "markers per block of the haplotype estimation", &Design::block),
      {"merge", nullptr, "merge rare haplotypes before the test (cut-off --alpha)",
       [](const Settings& s) { return std::string(s.design.merge ? "on" : "off"); },
       [](Settings& s, const std::string&) { return s.design.merge = true; }},
      number("alpha", "F", "frequency below which a haplotype is rare, when merging", &Design::alpha),
      {"estimate-only", nullptr, "write analysis type 1: estimate haplotypes, no test",
       [](const Settings&) { return std::string("off"); },
       [](Settings& s, const std::string&) {
         s.design.analysis = 1;
         return true;
       }},
      {"raw-trait", nullptr, "do not centre the trait (indicator 1)", [](const Settings&) { return std::string("off"); },
       [](Settings& s, const std::string&) {
         s.design.indicator = 1;
         return true;
       }},
      word("pedigree", "NAME", "name of the pedigree data file", &Design::pedigree_file),
      word("result", "NAME", "name of qtshare's output file", &Design::result_file),
  };
  return table;
}

// Prints text from column `indent` on, wrapped at word boundaries before
// column 100; the first line continues the current one.
void print_wrapped(const std::string& text, int indent) {
  const int width = 100;
  int column = indent;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    if (column > indent && column + 1 + static_cast<int>(word.size()) > width) {
      std::printf("\n%*s", indent, "");
      column = indent;
    } else if (column > indent) {
      std::printf(" ");
      ++column;
    }
    std::printf("%s", word.c_str());
    column += static_cast<int>(word.size());
    at = end + 1;
  }
  std::printf("\n");
}

void print_help() {
  const Settings defaults;
  std::printf("%s", usage);
  std::printf(
      "\nSimulates nuclear families genotyped at linked markers, with a quantitative trait in the\n"
      "offspring, and writes an analysis folder for qtshare: \"parameters\", the pedigree data\n"
      "file and \"simulation.txt\" (every setting, to reproduce the folder). Run qtshare in the\n"
      "folder to analyse it.\n\nOptions (default in brackets):\n");
  for (const Option& o : options()) {
    const std::string head = std::string("--") + o.name + (o.value ? std::string(" ") + o.value : "");
    std::printf("  %-27s ", head.c_str());
    print_wrapped(std::string(o.help) + " [" + o.shown(defaults) + "]", 30);
  }
  std::printf("  %-27s this text\n  %-27s the version\n", "--help", "--version");
}

[[noreturn]] void usage_error(const std::string& message) {
  std::fprintf(stderr, "qtshare-simulate: %s\n%s", message.c_str(), usage);
  std::exit(2);
}

void parse_pass(int argc, char** argv, bool presets, Settings& s) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i], value;
    bool has_value = false;
    if (arg.rfind("--", 0) != 0) usage_error("unexpected argument " + arg);
    if (const auto eq = arg.find('='); eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
      has_value = true;
    }
    const std::string name = arg.substr(2);
    const Option* option = nullptr;
    for (const Option& o : options())
      if (name == o.name) option = &o;
    if (!option) usage_error("unknown option " + arg);
    if (option->value && !has_value) {
      if (i + 1 >= argc) usage_error(arg + " needs a value (" + option->value + ")");
      value = argv[++i];
    } else if (!option->value && has_value) {
      usage_error(arg + " takes no value");
    }
    if ((name == "preset") != presets) continue;
    if (!option->set(s, value)) usage_error(arg + " needs " + option->value + ", found '" + value + "'");
  }
}


// Reads the options in two passes, --preset in the first, so that the other
// options change the preset wherever they stand.
Settings parse(int argc, char** argv) {
  Settings s;
  s.design.effect_marker = 0;
  for (int pass = 1; pass <= 2; ++pass)
    parse_pass(argc, argv, pass == 1, s);
  if (s.out.empty()) usage_error("--out DIR is required");
  if (s.design.effect_marker == 0) s.design.effect_marker = (s.design.markers + 1) / 2;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      print_help();
      return 0;
    }
    if (arg == "--version") {
      std::printf("qtshare-simulate %s\n", QTSHARE_VERSION);
      return 0;
    }
  }
  const Settings s = parse(argc, argv);
  if (const std::string problem = qt::gen::check(s.design); !problem.empty()) usage_error(problem);
  const qt::gen::Sample sample = qt::gen::simulate(s.design);
  if (const std::string problem = qt::gen::write_folder(s.out, s.design, sample); !problem.empty()) {
    std::fprintf(stderr, "qtshare-simulate: %s\n", problem.c_str());
    return 1;
  }
  std::printf("qtshare-simulate: wrote %s: %zu families, %d individuals, %zu markers, seed %llu\n", s.out.c_str(),
              sample.families.size(), sample.individuals(), sample.markers.size(),
              static_cast<unsigned long long>(s.design.seed));
  return 0;
}
