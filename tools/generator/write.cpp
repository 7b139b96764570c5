// The files of a simulated analysis folder.
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "driver/input.h"
#include "generator.h"
#include "support/staged_output.h"

namespace qt::gen {
namespace {

// Seventeen significant digits bring a double back exactly when read; 0.1 becomes
// 0.10000000000000001.
std::string real(double x, const char* format = "%.17g") {
  char text[64];
  std::snprintf(text, sizeof text, format, x);
  return text;
}

// Writes its own leading space, so calls can follow one another without a separator. Missing is -1
// here, not the dot of the VCF.
void append_allele(std::string& line, int allele) {
  line += ' ';
  if (allele < 0) {
    line += "-1";
  } else if (allele < 10) {
    line += static_cast<char>('0' + allele);
  } else {
    line += std::to_string(allele);
  }
}

// Only offspring have a simulated trait, so founders get a plain 0, where fam_text writes -9. The
// allele pairs follow in marker order, matching the header columns of pedigree_text.
void append_member(std::string& text, int family, const Person& p, bool offspring) {
  text += std::to_string(family) + ' ' + std::to_string(p.id) + ' ' + std::to_string(p.father) + ' ' +
          std::to_string(p.mother) + ' ' + (offspring ? real(p.trait, "%.6f") : std::string("0"));
  for (std::size_t m = 0; m < p.call1.size(); ++m) {
    append_allele(text, p.call1[m]);
    append_allele(text, p.call2[m]);
  }
  text += '\n';
}

}  // namespace

// Positions, allele counts and the number of people come from the sample, not the design, so they
// still agree with the pedigree after drop_untyped has removed a marker.
std::string parameters_text(const Design& d, const Sample& s) {
  ParametersFile p;
  p.title = "Parameters of a simulated family-based haplotype sharing analysis";
  p.FT = d.analysis;
  // The bare file name, without the folder that write_folder puts before it when writing.
  p.pedigree_file = d.pedigree_file;
  p.output = d.result_file;
  p.Indicator = d.indicator;
  for (const Marker& m : s.markers) {
    p.positions.push_back(std::to_string(m.position));
    p.alleles.push_back(std::to_string(m.alleles));
  }
  p.permu = d.permutations;
  // Founders count too: a family with one child adds 3.
  p.nindiv = s.individuals();
  p.families = static_cast<long>(s.families.size());
  p.block = d.block;
  p.merge = d.merge;
  // Alpha is filled in only when merging is on; settings_text records it either way.
  if (d.merge) p.alpha = real(d.alpha, "%g");
  // The qt:: qualifier names the function that formats a ParametersFile, as opposed to this one of
  // the same name.
  return qt::parameters_text(p);
}

// One line per person under a header with two columns per marker. Marker names are numbered by
// place in s.markers, so they stay consecutive after a marker is dropped.
std::string pedigree_text(const Sample& s) {
  std::string text = "famid id fatid motid trait";
  for (std::size_t m = 1; m <= s.markers.size(); ++m)
    text += " m" + std::to_string(m) + "_a m" + std::to_string(m) + "_b";
  text += '\n';
  for (const Family& f : s.families) {
    append_member(text, f.number, f.father, false);
    append_member(text, f.number, f.mother, false);
    for (const Person& child : f.offspring) append_member(text, f.number, child, true);
  }
  return text;
}

// Lines hold only the family number and the sex, 1 male and 2 female, with no person id. They can
// be matched to people only by position, so the order must stay that of pedigree_text: father,
// mother, offspring.
std::string sexes_text(const Sample& s) {
  std::string t;
  for (const Family& f : s.families) {
    const std::string family = std::to_string(f.number) + ' ';
    t += family + "1\n" + family + "2\n";
    for (const Person& c : f.offspring) t += family + std::to_string(c.sex) + '\n';
  }
  return t;
}

// One "name value" line per setting. Reals go through real() at full precision, so the values read
// back are exactly those the sample was drawn with.
std::string settings_text(const Design& d) {
  std::string t;
  auto line = [&t](const char* name, const std::string& value) { t += std::string(name) + " " + value + "\n"; };
  line("seed", std::to_string(d.seed));
  line("families", std::to_string(d.families));
  line("offspring-min", std::to_string(d.offspring_min));
  line("offspring-max", std::to_string(d.offspring_max));
  line("markers", std::to_string(d.markers));
  line("first-position", real(d.first_position));
  line("spacing", real(d.spacing));
  line("spacing-jitter", real(d.spacing_jitter));
  line("multiallelic", real(d.multiallelic_share));
  line("max-alleles", std::to_string(d.max_alleles));
  line("pool", std::to_string(d.pool));
  line("ancestral-recombination", real(d.ancestral_recombination));
  line("mutation", real(d.mutation));
  line("recombination", real(d.recombination));
  line("missing", real(d.missing));
  line("missing-mode", d.missing_mode == MissingMode::per_genotype ? "genotype" : "allele");
  line("errors", real(d.errors));
  line("effect", real(d.effect));
  line("effect-marker", std::to_string(d.effect_marker));
  line("effect-allele", std::to_string(d.effect_allele));
  line("analysis", std::to_string(d.analysis));
  line("indicator", std::to_string(d.indicator));
  line("permutations", std::to_string(d.permutations));
  line("block", std::to_string(d.block));
  line("merge", d.merge ? "yes" : "no");
  line("alpha", real(d.alpha));
  line("pedigree", d.pedigree_file);
  line("result", d.result_file);
  // Settings added later: written only when they are not the default, so
  // that earlier folders keep their bytes.
  if (d.effect_marker_alleles != 0) line("effect-marker-alleles", std::to_string(d.effect_marker_alleles));
  if (d.untyped) line("untyped", "yes");
  if (d.effect_haplotypes != 0) line("effect-haplotypes", std::to_string(d.effect_haplotypes));
  if (d.chromosomes != 1) line("chromosomes", std::to_string(d.chromosomes));
  if (d.x_chromosome) line("chromosome-x", "yes");
  return t;
}

// Returns an empty string on success, otherwise a message for the user. The error_code overload
// reports a failed folder creation through ec instead of throwing, and a folder that already
// exists is no error.
std::string write_folder(const std::string& folder, const Design& d, const Sample& s) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return "cannot create the folder " + folder + ": " + ec.message();
  // The three are renamed into place only when all are complete, the
  // parameters last: a full disk or a kill never leaves a cut pedigree file
  // for qtshare to read.
  const std::string dir = (std::filesystem::path(folder) / "").string();
  // dir ends in a separator, because joining a path with an empty name adds one, so file names can
  // simply be appended.
  std::vector<std::pair<std::string, std::string>> files = {{dir + d.pedigree_file, pedigree_text(s)},
                                                             {dir + "simulation.txt", settings_text(d)}};
  // Sexes matter only with an X chromosome. The file is added before the parameters so that those
  // remain last in the list.
  if (d.x_chromosome) files.emplace_back(dir + "x_sexes.txt", sexes_text(s));
  files.emplace_back(dir + "parameters", parameters_text(d, s));
  const FileWriteFailure failed = write_whole_files(files);
  if (failed) return failed.message();
  return "";
}

}  // namespace qt::gen
