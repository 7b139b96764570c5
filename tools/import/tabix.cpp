#include "tabix.h"

#include <htslib/bgzf.h>
#include <htslib/tbx.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "error.h"
#include "textfile.h"

namespace qt::import {
namespace {

struct Row {
  std::size_t chrom;  // order of first appearance
  long long pos;
  std::size_t at, length;  // the line in the table, without its line end
};

void remove_scratch(const std::string& scratch) {
  std::remove(scratch.c_str());
  std::remove((scratch + ".tbi").c_str());
}

}  // namespace

IndexedTable index_table(const std::string& table, const std::string& scratch) {
  // Rows in the table's order of chromosomes, each chromosome's rows by
  // position: tabix needs every chromosome in one run, sorted.
  const std::size_t header_end = table.find('\n');
  std::map<std::string, std::size_t, std::less<>> chroms;
  std::vector<Row> rows;
  for (std::size_t at = header_end + 1; at < table.size();) {
    std::size_t end = table.find('\n', at);
    if (end == std::string::npos) end = table.size();
    const std::string_view line(table.data() + at, end - at);
    const std::size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
    const std::string_view chrom = line.substr(0, tab1);
    auto it = chroms.find(chrom);
    if (it == chroms.end()) it = chroms.emplace(std::string(chrom), chroms.size()).first;
    long long pos = 0;
    std::sscanf(std::string(line.substr(tab1 + 1, tab2 - tab1 - 1)).c_str(), "%lld", &pos);
    rows.push_back({it->second, pos, at, end - at});
    at = end + 1;
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return a.chrom != b.chrom ? a.chrom < b.chrom : a.pos < b.pos; });
  std::string text = "#" + table.substr(0, header_end + 1);
  text.reserve(table.size() + 1);
  for (const Row& r : rows) text.append(table, r.at, r.length).push_back('\n');

  BGZF* out = bgzf_open(scratch.c_str(), "w");
  if (out == nullptr) file_error(scratch, "create it");
  if (bgzf_write(out, text.data(), text.size()) < 0 || bgzf_close(out) < 0) {
    remove_scratch(scratch);
    throw ImportError(scratch + ": cannot write the compressed table");
  }
  // Chromosome in column 1, position in column 2 (begin and end), "#" lines
  // are the header.
  tbx_conf_t conf = {TBX_GENERIC, 1, 2, 2, '#', 0};
  if (tbx_index_build(scratch.c_str(), 0, &conf) != 0) {
    remove_scratch(scratch);
    throw ImportError(scratch + ": cannot index the compressed table");
  }
  IndexedTable t;
  try {
    t.gz = read_whole_file(scratch);
    t.tbi = read_whole_file(scratch + ".tbi");
  } catch (...) {
    remove_scratch(scratch);
    throw;
  }
  remove_scratch(scratch);
  return t;
}

}  // namespace qt::import
