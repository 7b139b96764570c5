#include "plink_text.h"

#include "error.h"
#include "textfile.h"

namespace qt::import {
namespace {

struct MapEntry {
  std::string chrom, id;
  long pos = 0;
  long line = 0;
};

std::vector<MapEntry> read_map(const std::string& file) {
  TextFile in(file);
  std::vector<MapEntry> out;
  std::vector<std::string> f;
  while (in.next_fields(f)) {
    if (f.size() != 4) input_error(file, in.line(), "4 fields (chromosome, ID, cM, bp)", std::to_string(f.size()));
    MapEntry e;
    if (!parse_long(f[3], e.pos)) input_error(file, in.line(), "a base-pair position (an integer)", shown(f[3]));
    e.chrom = f[0];
    e.id = f[1];
    e.line = in.line();
    out.push_back(std::move(e));
  }
  return out;
}

void check_width(const std::string& file, long line, std::size_t fields, std::size_t nmap) {
  if (fields != 6 + 2 * nmap)
    input_error(file, line,
                std::to_string(6 + 2 * nmap) + " fields (6 pedigree columns and 2 alleles for each of the " +
                    std::to_string(nmap) + " variants of the .map file)",
                std::to_string(fields));
}

// Alleles of one variant in the order they are met.
struct AlleleTally {
  std::vector<std::string> seen;

  std::int16_t code(const std::string& a, const std::string& file, long line) {
    if (a == "0") return -1;
    for (std::size_t k = 0; k < seen.size(); ++k)
      if (seen[k] == a) return static_cast<std::int16_t>(k);
    if (seen.size() == 32767) input_error(file, line, "at most 32767 alleles per variant", "more");
    seen.push_back(a);
    return static_cast<std::int16_t>(seen.size() - 1);
  }
};

}  // namespace

Pedigree read_ped_pedigree(const std::string& prefix, const TraitRules& rules) {
  const std::size_t nmap = read_map(prefix + ".map").size();
  Pedigree ped;
  ped.file = prefix + ".ped";
  TextFile in(ped.file);
  std::vector<std::string> f;
  while (in.next_fields(f)) {
    check_width(ped.file, in.line(), f.size(), nmap);
    add_person(ped, f, in.line(), rules);
  }
  if (ped.people.empty()) input_error(ped.file, in.line() + 1, "at least one individual", "the end of the file");
  return ped;
}

std::vector<Variant> read_ped_variants(const std::string& prefix, Selection& sel, const Columns& columns) {
  const std::vector<MapEntry> map = read_map(prefix + ".map");
  std::vector<Variant> out;
  std::vector<std::size_t> picked;  // .map index of each variant of out
  for (std::size_t k = 0; k < map.size(); ++k) {
    std::string chrom = map[k].chrom;
    long pos = map[k].pos;
    if (!sel.admit(chrom, pos, map[k].id)) continue;
    Variant v;
    v.chrom = chrom;
    v.id = map[k].id;
    v.pos = pos;
    v.line = map[k].line;
    v.calls.assign(2 * columns.size(), -1);
    out.push_back(std::move(v));
    picked.push_back(k);
  }
  std::vector<int> wanted_as;  // .ped individual line -> requested position, or -1
  for (std::size_t j = 0; j < columns.size(); ++j) {
    if (columns[j] < 0) continue;
    if (static_cast<std::size_t>(columns[j]) >= wanted_as.size()) wanted_as.resize(columns[j] + 1, -1);
    wanted_as[columns[j]] = static_cast<int>(j);
  }
  const std::string file = prefix + ".ped";
  std::vector<AlleleTally> tally(out.size());
  TextFile in(file);
  std::vector<std::string> f;
  for (std::size_t row = 0; in.next_fields(f); ++row) {
    check_width(file, in.line(), f.size(), map.size());
    const int j = row < wanted_as.size() ? wanted_as[row] : -1;
    for (std::size_t v = 0; v < out.size(); ++v) {
      const std::size_t at = 6 + 2 * picked[v];
      const std::int16_t a = tally[v].code(f[at], file, in.line());
      const std::int16_t b = tally[v].code(f[at + 1], file, in.line());
      if (j >= 0) {
        out[v].calls[2 * j] = a;
        out[v].calls[2 * j + 1] = b;
      }
    }
  }
  for (std::size_t v = 0; v < out.size(); ++v) out[v].alleles = tally[v].seen;
  return out;
}

}  // namespace qt::import
