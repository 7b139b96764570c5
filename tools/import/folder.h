// An analysis folder as qtshare reads it: "parameters", the pedigree data
// file "pedigree.dat" (qtshare writes "result.txt"), and markers.tsv, the
// table of the markers behind the columns.
#pragma once

#include <string>
#include <vector>

#include "families.h"
#include "markers.h"
#include "options.h"
#include "pedigree.h"
#include "variants.h"

namespace qt::import {

// Everything a folder is written from.
struct ImportResult {
  const Pedigree& ped;
  const Families& fam;
  const std::vector<Variant>& variants;
  const std::vector<Marker>& markers;
  const Blanked& blanked;
};

// Writes dir/parameters, dir/pedigree.dat and dir/markers.tsv for markers
// first..last (numbers 1..n of r.markers).
void write_folder(const std::string& dir, const ImportResult& r, int first, int last, const Settings& s);

// markers.tsv: index, id, chrom, pos, alleles (comma-separated, in code order).
void write_marker_table(const std::string& file, const ImportResult& r, int first, int last);

// families.tsv: family ordinal, family ID, father, mother, offspring IDs.
void write_family_table(const std::string& file, const Families& fam);

}  // namespace qt::import
