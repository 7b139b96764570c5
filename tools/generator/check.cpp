// What a Design must satisfy for the simulation and for the analysis that
// reads its folder.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "generator.h"
#include "support/options.h"
#include "support/text_format.h"

namespace qt::gen {
namespace {

std::string num(double x) { return number_text(x); }

std::string check_range(const char* what, double value, double low, double high) {
  if (std::isfinite(value) && value >= low && value <= high) return "";
  return std::string(what) + " must be between " + num(low) + " and " + num(high) + ", not " + num(value);
}

std::string check_file_name(const char* what, const std::string& name) {
  if (name.empty() || name.size() > 99) return std::string(what) + " must have 1 to 99 characters";
  if (name.find_first_of(" \t\n\r/") != std::string::npos)
    return std::string(what) + " must not contain blanks or '/': " + name;
  // The folder's other files, what qtshare and the plotter write beside them, and the folder itself.
  for (const char* taken : {"parameters", "simulation.txt", "mergerare.txt", "qtshare.log", ".qtshare.record", "pvalues.svg", ".", ".."})
    if (name == taken) return std::string(what) + " must not be named " + name;
  return "";
}

// Haplotype codes of a marker block are 32-bit: the product of the block's
// allele counts must stay at or below 2^31 - 1.
std::string check_blocks(const Design& d, const std::vector<Marker>& markers) {
  const int count = static_cast<int>(markers.size());
  for (int first = 0; first < count; first += d.block) {
    double product = 1;
    for (int m = first; m < std::min(count, first + d.block); ++m) product *= markers[m].alleles;
    if (product > static_cast<double>(kWholeMax))
      return "the block of markers " + std::to_string(first + 1) + ".." +
             std::to_string(std::min(count, first + d.block)) +
             " has more allele combinations than a 32-bit haplotype code holds; use smaller blocks";
  }
  return "";
}

}  // namespace

std::string check(const Design& d) {
  const std::string checks[] = {
      check_range("the number of families", d.families, 1, 1e7),
      check_range("the smallest offspring count", d.offspring_min, 1, 97),
      check_range("the largest offspring count", d.offspring_max, d.offspring_min, 97),
      check_range("the number of markers", d.markers, 1, 1e6),
      // PLINK reads chromosome codes 23 to 26 as X, Y, XY and MT: autosomes stop at 22.
      d.x_chromosome ? check_range("the number of chromosomes with an X", d.chromosomes, 1, 23)
                     : check_range("the number of chromosomes", d.chromosomes, 1, 22),
      d.chromosomes > d.markers ? "there are fewer markers (" + std::to_string(d.markers) + ") than chromosomes (" +
                                      std::to_string(d.chromosomes) + ")"
                                : "",
      check_range("the first position", d.first_position, 0, 1e12),
      check_range("the marker spacing", d.spacing, 1, 1e9),
      check_range("the spacing jitter", d.spacing_jitter, 0, 1),
      check_range("the multi-allelic share", d.multiallelic_share, 0, 1),
      check_range("the largest allele count", d.max_alleles, 3, 100),
      check_range("the pool size", d.pool, 1, 1e6),
      check_range("the ancestral recombination rate", d.ancestral_recombination, 0, 1e6),
      check_range("the recombination rate", d.recombination, 0, 1e6),
      check_range("the mutation rate", d.mutation, 0, 1),
      check_range("the missing rate", d.missing, 0, 1),
      check_range("the genotyping-error rate", d.errors, 0, 1),
      check_range("the effect size", d.effect, -1e6, 1e6),
      check_range("the effect marker", d.effect_marker, 1, d.markers),
      d.effect_marker_alleles != 0 ? check_range("the effect marker's allele count", d.effect_marker_alleles, 2, 100)
                                   : "",
      check_range("the effect allele", d.effect_allele, 0, std::max(d.max_alleles, d.effect_marker_alleles) - 1),
      d.untyped && d.markers < 2 ? "an untyped effect marker needs at least one other marker" : "",
      check_range("the number of permutations", d.permutations, 1, 1e9),
      check_range("the markers per block", d.block, 1, 1e6),
      d.merge ? check_range("the rare-haplotype cut-off", d.alpha, 0, 1) : "",
      check_file_name("the pedigree file name", d.pedigree_file),
      check_file_name("the result file name", d.result_file),
      d.x_chromosome && (d.pedigree_file == "x_sexes.txt" || d.result_file == "x_sexes.txt")
          ? "the pedigree and result files must not be named x_sexes.txt, the X folder's sexes file"
          : "",
      check_range("the number of haplotypes with the effect allele", d.effect_haplotypes, 0, d.pool - 1),
      d.pedigree_file == d.result_file ? "the pedigree and result files need different names" : "",
  };
  for (const std::string& problem : checks)
    if (!problem.empty()) return problem;
  std::vector<Marker> markers = make_map(d);
  const Marker& effect = markers[d.effect_marker - 1];
  if (d.effect_allele >= effect.alleles)
    return "the effect allele " + std::to_string(d.effect_allele) + " is not an allele of marker " +
           std::to_string(d.effect_marker) + ", which has " + std::to_string(effect.alleles) + " alleles";
  if (d.untyped) {
    const auto same_chromosome = std::count_if(markers.begin(), markers.end(),
                                               [&](const Marker& m) { return m.chromosome == effect.chromosome; });
    if (same_chromosome < 2)
      return "the untyped effect marker " + std::to_string(d.effect_marker) + " is the only marker of chromosome " +
             std::to_string(effect.chromosome) + ", which would be left empty; use more markers";
    markers.erase(markers.begin() + (d.effect_marker - 1));
  }
  return check_blocks(d, markers);
}

std::string folder_refusal(const Design& d) {
  if (d.chromosomes > 1)
    return "an analysis folder holds one run of linked markers, not " + std::to_string(d.chromosomes) +
           " chromosomes: write them with --plink or --vcf (and import them in windows), or leave out --chromosomes";
  return "";
}

double memory_needed(const Design& d, bool files) {
  const double markers = d.markers;
  const double people = static_cast<double>(d.families) * (2.0 + d.offspring_max);
  // A person keeps its two called haplotypes, one byte per marker, and
  // their vectors (the true haplotypes and origins, four more, live only
  // while the person's family is made); its member line takes at most three
  // bytes per allele (" -1", " 12"), and the text of the file may briefly be
  // held twice while it grows.
  const double person = 2 * markers + 256;
  const double family_truth = 4 * markers * (2.0 + d.offspring_max);
  const double line = 2 * 3 * markers + 64;
  const double folder = people * (person + 2 * line) + family_truth + static_cast<double>(d.pool) * (markers + 32) +
                        markers * 64;
  if (!files) return folder;
  // A VCF call takes 4 bytes and its compressed copy at most as many; a
  // .bed variant a quarter byte per person per allele beyond the first.
  const double alleles = std::max(d.max_alleles, std::max(d.effect_marker_alleles, 2));
  return folder + people * markers * (8 + (alleles - 1) / 4) + markers * 256;
}

}  // namespace qt::gen
