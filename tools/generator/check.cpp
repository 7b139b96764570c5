// What a Design must satisfy for the simulation and for the analysis that
// reads its folder.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "generator.h"

namespace qt::gen {
namespace {

std::string num(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", x);
  return text;
}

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
  for (int first = 0; first < d.markers; first += d.block) {
    double product = 1;
    for (int m = first; m < std::min(d.markers, first + d.block); ++m) product *= markers[m].alleles;
    if (product > 2147483647.0)
      return "the block of markers " + std::to_string(first + 1) + ".." +
             std::to_string(std::min(d.markers, first + d.block)) +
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
      check_range("the effect allele", d.effect_allele, 0, d.max_alleles - 1),
      check_range("the number of permutations", d.permutations, 1, 1e9),
      check_range("the markers per block", d.block, 1, 1e6),
      d.merge ? check_range("the rare-haplotype cut-off", d.alpha, 0, 1) : "",
      check_file_name("the pedigree file name", d.pedigree_file),
      check_file_name("the result file name", d.result_file),
      d.pedigree_file == d.result_file ? "the pedigree and result files need different names" : "",
  };
  for (const std::string& problem : checks)
    if (!problem.empty()) return problem;
  const std::vector<Marker> markers = make_map(d);
  const int alleles = markers[d.effect_marker - 1].alleles;
  if (d.effect_allele >= alleles)
    return "the effect allele " + std::to_string(d.effect_allele) + " is not an allele of marker " +
           std::to_string(d.effect_marker) + ", which has " + std::to_string(alleles) + " alleles";
  return check_blocks(d, markers);
}

double memory_needed(const Design& d) {
  const double markers = d.markers;
  const double people = static_cast<double>(d.families) * (2.0 + d.offspring_max);
  // A person holds six one-byte-per-marker haplotypes (true, origins,
  // called) and their vectors; its member line takes at most three bytes
  // per allele (" -1", " 12"), and the text of the file may briefly be held
  // twice while it grows.
  const double person = 6 * markers + 256;
  const double line = 2 * 3 * markers + 64;
  return people * (person + 2 * line) + static_cast<double>(d.pool) * (markers + 32) + markers * 64;
}

}  // namespace qt::gen
