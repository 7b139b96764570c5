/*
 * Decides which variants are imported and reads the ID and map lists that serve this choice.
 * Selection::admit takes one variant at a time through the rules and stops at the first that
 * refuses it, so the order of the rules settles which count goes up. Chromosome names are compared
 * in one canonical spelling, which makes "chr23" and "X" equal.
 */
#include "variants.h"

#include <cctype>

#include "error.h"
#include "textfile.h"

namespace qt::import {
namespace {

std::string bare_chrom(const std::string& c) {
  // A name that is only "chr" stays whole, so the result is never empty for it. The casts matter
  // because std::tolower is undefined for negative char values.
  if (c.size() > 3 && std::tolower(static_cast<unsigned char>(c[0])) == 'c' &&
      std::tolower(static_cast<unsigned char>(c[1])) == 'h' &&
      std::tolower(static_cast<unsigned char>(c[2])) == 'r')
    return c.substr(3);
  return c;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// One name for each chromosome that has several: X for 23, Y for 24, XY for
// 25, MT for M and 26.
std::string canonical_chrom(const std::string& c) {
  const std::string b = bare_chrom(c), u = upper(b);
  if (u == "X" || u == "23") return "X";
  if (u == "Y" || u == "24") return "Y";
  if (u == "XY" || u == "25") return "XY";
  if (u == "MT" || u == "M" || u == "26") return "MT";
  if (u == "PAR1" || u == "PAR2") return u;
  // Other names keep their case: "CHR6" gives "6", but "chrAb" and "chrab" stay different.
  return b;
}

}  // namespace

ChromKind chrom_kind(const std::string& name) {
  const std::string c = canonical_chrom(name);
  if (c == "X") return ChromKind::x;
  if (c == "Y") return ChromKind::y;
  if (c == "XY" || c == "PAR1" || c == "PAR2") return ChromKind::pseudoautosomal;
  if (c == "MT") return ChromKind::mitochondrial;
  return ChromKind::autosome;
}

bool same_chrom(const std::string& a, const std::string& b) { return canonical_chrom(a) == canonical_chrom(b); }

bool unplaced_chrom(const std::string& c) {
  const std::string b = bare_chrom(c);
  return b == "0" || b == "Un" || b.rfind("Un_", 0) == 0 || b.rfind("un_", 0) == 0;
}

bool Selection::in_region(const std::string& chrom_name, long pos) const {
  // Without a chromosome the range is ignored, whatever from and to hold.
  if (chrom.empty()) return true;
  return same_chrom(chrom, chrom_name) && pos >= from && (to < 0 || pos <= to);
}

bool Selection::admit(std::string& chrom_name, long& pos, const std::string& id) {
  ++counts.seen;
  if (use_map) {
    const auto it = map.find(id);
    if (it == map.end()) {
      ++counts.not_in_map;
      return false;
    }
    // The caller's chromosome and position are overwritten here, even if a later rule refuses the
    // variant.
    chrom_name = it->second.chrom;
    pos = it->second.pos;
  }
  // Not a refusal: a variant at 0 goes on and may also raise one of the counts below.
  if (pos == 0) ++counts.at_zero;
  if (pos < 0 || unplaced_chrom(chrom_name)) {
    ++counts.unplaced;
    return false;
  }
  if (!in_region(chrom_name, pos)) {
    ++counts.outside_region;
    return false;
  }
  // by_id is separate from ids, so an empty list refuses every variant instead of admitting all.
  if (by_id && ids.count(id) == 0) {
    ++counts.not_extracted;
    return false;
  }
  if (excluded.count(id) > 0) {
    ++counts.excluded;
    return false;
  }
  const ChromKind kind = chrom_kind(chrom_name);
  if (kind == ChromKind::y || kind == ChromKind::mitochondrial) {
    ++counts.y_or_mt;
    return false;
  }
  return true;
}

std::set<std::string> read_id_list(const std::string& file) {
  TextFile in(file);
  // Repeated IDs collapse silently here, unlike in read_place_list.
  std::set<std::string> ids;
  std::vector<std::string> fields;
  while (in.next_fields(fields)) ids.insert(fields[0]);
  return ids;
}

std::map<std::string, Place> read_place_list(const std::string& file) {
  TextFile in(file);
  std::map<std::string, Place> out;
  std::vector<std::string> f;
  while (in.next_fields(f)) {
    // Fields after the third are ignored.
    if (f.size() < 3) input_error(file, in.line(), "3 fields (variant ID, chromosome, base-pair position)", std::to_string(f.size()));
    Place p;
    p.chrom = f[1];
    if (!parse_long(f[2], p.pos) || p.pos < 0)
      input_error(file, in.line(), "a base-pair position (a whole number of at least 0)", shown(f[2]));
    // A repeated ID is an error even if both lines give the same place.
    if (!out.emplace(f[0], p).second) input_error(file, in.line(), "each variant ID once", shown(f[0]) + " again");
  }
  return out;
}

}  // namespace qt::import
