// Variants as the genotype readers hand them on: map data, the input's
// alleles in the input's order, and the calls of the individuals asked for.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qt::import {

struct Variant {
  std::string chrom, id;
  long pos = 0;                      // base pairs
  std::vector<std::string> alleles;  // input order: the allele behind code 0, 1, ...
  // Two alleles per requested individual, individual j at [2j] and [2j+1];
  // codes index `alleles`, -1 is a missing allele.
  std::vector<std::int16_t> calls;
  long line = 0;                     // line (record) of the map or variant file
};

// A variant's place from a --map file.
struct Place {
  std::string chrom;
  long pos = 0;
};

// Which variants to import, and how many each rule left out.  In this order:
// --map gives the chromosome and position by ID (variants it does not list
// are left out); chromosome 0, unplaced contigs ("Un...") and negative
// positions are left out; then the region (--chr, --from-bp, --to-bp), the
// ID lists (--extract, --exclude); last, variants on Y and MT, which are
// passed on from one parent whole and so have no transmitted and
// untransmitted haplotype to compare.
struct Selection {
  std::string chrom;  // empty: any
  long from = 0, to = -1;  // inclusive range; to < 0: no upper end
  bool by_id = false;
  std::set<std::string> ids;       // --extract
  std::set<std::string> excluded;  // --exclude
  bool use_map = false;
  std::map<std::string, Place> map;  // --map

  struct Counts {
    long seen = 0, not_in_map = 0, unplaced = 0, outside_region = 0, not_extracted = 0, excluded = 0;
    long y_or_mt = 0;  // on Y or the mitochondrion, where no meiosis is seen
    long at_zero = 0;  // at position 0 (after --map): a .bim written without a map
  } counts;

  bool in_region(const std::string& chrom_name, long pos) const;
  // Applies --map to chrom and pos, then every rule; counts what it leaves out.
  bool admit(std::string& chrom_name, long& pos, const std::string& id);
};

// What a chromosome is to the test.  X: "X", "23", "chrX"; Y: "Y", "24";
// the pseudo-autosomal regions: "XY", "25", "PAR1", "PAR2"; the
// mitochondrion: "MT", "M", "26"; each with or without "chr", in any case.
// Everything else is an autosome.
enum class ChromKind { autosome, x, y, pseudoautosomal, mitochondrial };
ChromKind chrom_kind(const std::string& name);

// "chr6", "CHR6" and "6" name the same chromosome; so do "X", "chrX" and
// "23", and likewise the other names of Y, XY and MT.
bool same_chrom(const std::string& a, const std::string& b);
// Chromosome 0 and unplaced contigs ("Un", "chrUn_...").
bool unplaced_chrom(const std::string& c);

// Reads a list of variant IDs, the first field of every line.
std::set<std::string> read_id_list(const std::string& file);

// Reads a map file: ID, chromosome, base-pair position per line.
std::map<std::string, Place> read_place_list(const std::string& file);

// Where the genotypes of the requested individuals come from: column j of
// the input's samples, or -1 for someone with no genotypes (all missing).
using Columns = std::vector<int>;

}  // namespace qt::import
