// An analysis folder as qtshare reads it: "parameters", the pedigree data
// file "pedigree.dat" (qtshare writes "result.txt"), and markers.tsv, the
// table of the markers behind the columns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "families.h"
#include "markers.h"
#include "options.h"
#include "pedigree.h"
#include "variants.h"

namespace qt::import {

// Everything a folder is written from.  The variants' calls are needed only
// where a marker is coded (code_marker).
struct ImportResult {
  const Pedigree& ped;
  const Families& fam;
  const std::vector<Variant>& variants;
  const std::vector<Marker>& markers;
};

// The lines of pedigree.dat, the same in every folder: per family the
// father, the mother, the offspring; each line's leading columns, member and
// family.
struct PedigreeLines {
  std::vector<std::string> starts;
  std::vector<int> member, family;
  int families = 0;      // families written
  std::vector<int> sex;  // on X: per line 1 male, 2 female (x_sexes.txt); empty elsewhere
};
// On X (on_x), the offspring of unknown sex are left out, and so are the
// families left without offspring; the others are numbered on.
PedigreeLines pedigree_lines(const ImportResult& r, bool on_x = false);

// The sexes file of a folder on X, which qtshare reads with --x-chromosome.
inline constexpr const char* kSexesFile = "x_sexes.txt";

// The written genotypes of markers first..last (numbers 1..n of the
// markers): two codes per line of pedigree.dat, the smaller first, -1
// missing.  Coded once, they serve every window that holds the marker.
class CodedMarkers {
 public:
  explicit CodedMarkers(std::size_t lines) : lines_(lines) {}
  // Holds markers first..last from now on (the room is kept from one group
  // of markers to the next).
  void reset(int first, int last) {
    first_ = first;
    const std::size_t size = static_cast<std::size_t>(last - first + 1) * 2 * lines_;
    if (codes_.size() < size) codes_.resize(size);
  }
  std::int16_t* line(int m, std::size_t l) { return &codes_[(static_cast<std::size_t>(m - first_) * lines_ + l) * 2]; }
  const std::int16_t* line(int m, std::size_t l) const {
    return &codes_[(static_cast<std::size_t>(m - first_) * lines_ + l) * 2];
  }

 private:
  int first_ = 1;
  std::size_t lines_;
  std::vector<std::int16_t> codes_;
};

// Codes marker m from the calls of its variant; the families in blanked
// (increasing) are written missing there.
void code_marker(const ImportResult& r, const PedigreeLines& lines, int m, const std::vector<int>& blanked,
                 CodedMarkers& coded);

// Writes dir/parameters, dir/pedigree.dat and dir/markers.tsv for markers
// first..last, whose codes `coded` holds; with lines on X, dir/x_sexes.txt
// too: one line per member line, the family number and the sex.
void write_folder(const std::string& dir, const ImportResult& r, const PedigreeLines& lines, const CodedMarkers& coded,
                  int first, int last, const Settings& s);

// markers.tsv: index, id, chrom, pos, alleles (comma-separated, in code order).
void write_marker_table(const std::string& file, const ImportResult& r, int first, int last);

// families.tsv: family ordinal, family ID, father, mother, offspring IDs.
void write_family_table(const std::string& file, const Families& fam);

}  // namespace qt::import
