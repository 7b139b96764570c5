// The indexed per-SNP table when the program is built without htslib.
#include "tabix.h"

namespace qt::import {

IndexedTable index_table(const std::string&, const std::string&) {
  return {"", "", "this qtshare-import was built without htslib (Debian libhts-dev), so it writes no snps.tsv.gz"};
}

}  // namespace qt::import
