#include "variants.h"

#include <cctype>

#include "textfile.h"

namespace qt::import {
namespace {

std::string bare_chrom(const std::string& c) {
  if (c.size() > 3 && std::tolower(static_cast<unsigned char>(c[0])) == 'c' &&
      std::tolower(static_cast<unsigned char>(c[1])) == 'h' &&
      std::tolower(static_cast<unsigned char>(c[2])) == 'r')
    return c.substr(3);
  return c;
}

}  // namespace

bool same_chrom(const std::string& a, const std::string& b) { return bare_chrom(a) == bare_chrom(b); }

bool Selection::in_region(const std::string& chrom_name, long pos) const {
  if (chrom.empty()) return true;
  return same_chrom(chrom, chrom_name) && pos >= from && (to < 0 || pos <= to);
}

std::set<std::string> read_id_list(const std::string& file) {
  TextFile in(file);
  std::set<std::string> ids;
  std::vector<std::string> fields;
  while (in.next_fields(fields)) ids.insert(fields[0]);
  return ids;
}

}  // namespace qt::import
