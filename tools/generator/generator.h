// Simulated nuclear families for qtshare: a marker map, founders whose
// haplotypes are mosaics of a small pool of ancestral haplotypes (so that
// nearby markers are in linkage disequilibrium), offspring by meiosis with
// Haldane recombination, missing alleles, optional genotyping errors and a
// quantitative trait with an additive effect of one allele at one marker.
//
// Everything is a function of the Design, its seed included: the same Design
// gives the same Sample and byte-identical files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qt::gen {

enum class MissingMode {
  per_allele,    // each allele of a genotype is lost on its own
  per_genotype,  // both alleles of a genotype are lost together
};

struct Design {
  // Families: father, mother and a number of offspring drawn uniformly from
  // offspring_min..offspring_max (at least 1: the analysis needs a child).
  int families = 100;
  int offspring_min = 1;
  int offspring_max = 1;

  // Map: markers from first_position on, gaps drawn uniformly from
  // spacing * [1 - spacing_jitter, 1 + spacing_jitter] (in bp, at least 1).
  // The markers are split evenly over `chromosomes` chromosomes (the first
  // markers/chromosomes or one more on each), whose positions each start at
  // first_position again; chromosomes are inherited independently.
  int markers = 20;
  int chromosomes = 1;
  // The last chromosome is an X: fathers carry one X and pass it whole to
  // every daughter and nothing to their sons; sons carry their mother's.
  bool x_chromosome = false;
  double first_position = 1000000;
  double spacing = 20000;
  double spacing_jitter = 0.5;
  // A share of the markers gets 3..max_alleles alleles; the others have 2.
  double multiallelic_share = 0;
  int max_alleles = 5;

  // Founders: mosaics of `pool` ancestral haplotypes, switching between them
  // at the ancestral recombination rate; each allele mutates with the given
  // probability to another allele of its marker.
  int pool = 20;
  double ancestral_recombination = 20;  // cM per Mb
  double mutation = 0.002;

  // Meiosis: Haldane's map function at this rate.
  double recombination = 1;  // cM per Mb

  // Observation: missing alleles, and genotyping errors that replace a called
  // allele by another allele of the marker. Errors default to 0 because the
  // analysis stops at the first family whose genotypes at a marker no pair of
  // parental genotypes explains, which most errors in a family cause.
  double missing = 0.02;
  MissingMode missing_mode = MissingMode::per_allele;
  double errors = 0;

  // Trait of each offspring: effect * (copies of effect_allele at
  // effect_marker) + N(0, 1). An effect of 0 gives the null. On X a son
  // carries 0 or 1 copy, a daughter 0 to 2.
  double effect = 0;
  int effect_marker = 1;
  int effect_allele = 1;
  // The effect marker's allele count (2..100); 0 keeps the map's own.
  int effect_marker_alleles = 0;
  // The effect allele sits on exactly this many of the pool's ancestral
  // haplotypes (chosen at random; the others get another allele), so that
  // it tags a haplotype; 0 draws it as at any marker.
  int effect_haplotypes = 0;
  // An untyped causal variant: the effect marker is simulated and drives the
  // trait but is left out of every file.
  bool untyped = false;

  std::uint64_t seed = 1;

  // The analysis settings written to the parameters file.
  int analysis = 2;   // FT: 2 runs the association test
  int indicator = 0;  // 0 centres the trait
  int permutations = 200;
  int block = 4;
  bool merge = false;
  double alpha = 0.01;
  std::string pedigree_file = "pedigree.dat";
  std::string result_file = "result.txt";
};

struct Marker {
  long long position = 0;  // bp
  int alleles = 2;
  int chromosome = 1;     // 1.. in map order
  bool x = false;         // on the X chromosome
};

using Haplotype = std::vector<std::int8_t>;  // one allele per marker

struct Person {
  int id = 0;
  int father = 0;  // ids of the parents, 0 for a founder
  int mother = 0;
  int sex = 1;       // 1 male, 2 female: fathers 1, mothers 2, offspring drawn
  double trait = 0;  // offspring only; founders are written with 0
  // True haplotypes; for an offspring hap1 came from the father and hap2
  // from the mother, and origin1/origin2 say which of that parent's two
  // haplotypes (0 = hap1, 1 = hap2) each marker was copied from.
  // On X a male is hemizygous and held as homozygous (hap2 = hap1 in a
  // father, hap1 = hap2, the mother's, in a son, whose origin1 there is -1).
  Haplotype hap1, hap2;
  Haplotype origin1, origin2;
  // The genotype as written: hap1 and hap2 after errors, -1 for missing.
  Haplotype call1, call2;
};

struct Family {
  int number = 0;  // 1, 2, ... in file order
  Person father, mother;
  std::vector<Person> offspring;
};

struct Sample {
  std::vector<Marker> markers;
  std::vector<Haplotype> pool;
  std::vector<Family> families;
  int individuals() const;  // member lines of the pedigree data file
};

// The benchmark sizes M, L and X, on top of the defaults (preset_summary()
// says what each holds). False for another name.
bool apply_preset(const std::string& name, Design& design);
// "M 300 trios x 60 markers, L ...": the presets, for a help text.
std::string preset_summary();

// Checks a Design; returns an empty string or what is wrong with it.
std::string check(const Design& design);

// The memory, in bytes, that simulating and writing the design takes at
// most: the sample's haplotypes and the pedigree file's text, and with
// `files` the PLINK and VCF files too.  A bound, not an exact count; the
// design must have passed check.
double memory_needed(const Design& design, bool files = false);

// The marker map alone (the first step of simulate).
std::vector<Marker> make_map(const Design& design);

// Without keep_truth each family's true haplotypes and origins are released
// once its calls are made: the files need the calls alone, a third of the
// memory.
Sample simulate(const Design& design, bool keep_truth = true);

// The "parameters" file of an analysis of the sample.
std::string parameters_text(const Design& design, const Sample& sample);
// The pedigree data file: a header line, then one line per member,
// "family id father mother trait a1 a2 ...", father, mother, offspring.
std::string pedigree_text(const Sample& sample);
// Every setting of the design as "name value" lines, to reproduce a folder.
std::string settings_text(const Design& design);

// The sexes file of an X folder: "family sex" per member line, in the
// pedigree data file's order.
std::string sexes_text(const Sample& sample);

// Creates folder (and its parents) and writes "parameters", the pedigree
// data file and "simulation.txt" into it (and x_sexes.txt on the X). Returns an empty string or the
// reason it failed.
std::string write_folder(const std::string& folder, const Design& design, const Sample& sample);

// With design.untyped, removes the effect marker from the sample's map and
// from everyone's haplotypes and calls: what every file then holds.
void drop_untyped(const Design& design, Sample& sample);

// Why the analysis folder cannot hold this design (several chromosomes), or
// an empty string.  An X folder also holds "x_sexes.txt" (family number and
// sex per member line) for qtshare --x-chromosome.
std::string folder_refusal(const Design& design);

// A PLINK 1 binary fileset: PREFIX.bed (SNP-major), PREFIX.bim, PREFIX.fam.
// A marker with K > 2 alleles is written as K - 1 biallelic variants
// "mN_a", one per allele a = 1..K-1 counted against all the others. A
// genotype with an allele missing is missing. Males' X calls are written
// homozygous, as PLINK codes them.
std::string bed_bytes(const Sample& sample);
std::string bim_text(const Sample& sample);
// FID IID father mother sex trait: the family number, the ids, the
// offspring's trait and -9 for the founders.
std::string fam_text(const Sample& sample);
std::string write_plink(const std::string& prefix, const Sample& sample);

// The allele names of the files: A, C, G, T, then AA, AC, ... (distinct).
std::string allele_name(int allele);

// A VCF 4.2 of the sample: one record per marker with all its alleles, the
// samples named by their ids, unphased calls in the order father's allele,
// mother's allele, '.' for a missing allele; males' X calls homozygous.
std::string vcf_text(const Sample& sample);
// Its header lines, and the record of marker m appended to text.
std::string vcf_header(const Sample& sample);
void append_vcf_record(const Sample& sample, std::size_t m, std::string& text);
// Writes vcf_text to file (BGZF-compressed when file ends in .gz) and the
// pedigree to fam_file. Needs htslib; without it, says so.
std::string write_vcf(const std::string& file, const std::string& fam_file, const Sample& sample);
// True when the program was built with htslib.
bool vcf_available();

}  // namespace qt::gen
