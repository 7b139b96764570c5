// Variants as the genotype readers hand them on: map data, the input's
// alleles in the input's order, and the calls of the individuals asked for.
#pragma once

#include <cstdint>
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

// Which variants to import: a chromosome with a base-pair range, a list of
// variant IDs, or both (a variant must then pass both).
struct Selection {
  std::string chrom;  // empty: any
  long from = 0, to = -1;  // inclusive range; to < 0: no upper end
  bool by_id = false;
  std::set<std::string> ids;

  bool in_region(const std::string& chrom_name, long pos) const;
  bool wants(const std::string& chrom_name, long pos, const std::string& id) const {
    return in_region(chrom_name, pos) && (!by_id || ids.count(id) > 0);
  }
};

// "chr6", "CHR6" and "6" name the same chromosome.
bool same_chrom(const std::string& a, const std::string& b);

// Reads a list of variant IDs, the first field of every line.
std::set<std::string> read_id_list(const std::string& file);

// Where the genotypes of the requested individuals come from: column j of
// the input's samples, or -1 for someone with no genotypes (all missing).
using Columns = std::vector<int>;

}  // namespace qt::import
