// The per-SNP table as region viewers read it: bgzip-compressed, sorted by
// chromosome (in the table's order) and position, with a tabix index.
#pragma once

#include <string>

namespace qt::import {

struct IndexedTable {
  std::string gz, tbi;  // the compressed table and its index, whole
  std::string missing;  // why there is none (a build without htslib), else empty
};

// table: a header row, then tab-separated rows with the chromosome in the
// first column and the position in bp in the second. The header goes in as
// "#" + its first line, so that tabix passes over it and prints it with -h.
// scratch: a file name the compression may use for a moment (and removes).
IndexedTable index_table(const std::string& table, const std::string& scratch);

}  // namespace qt::import
