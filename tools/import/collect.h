// The results collector: one table of the p-values of finished qtshare runs,
// read from each folder's output file and its markers.tsv.
#pragma once

#include <string>
#include <vector>

namespace qt::import {

struct CollectedRow {
  int window = 0, marker = 0;
  std::string id, chrom, pos, pvalue, overall;
};

// The rows of one finished folder, window number w.  Throws when the run in
// dir has not finished: no output file, no report in it, or fewer p-value
// lines than markers.
std::vector<CollectedRow> collect_folder(const std::string& dir, int w);

// The folders of a manifest with their window numbers, relative folder names
// taken from the manifest's own folder.
std::vector<std::pair<int, std::string>> read_manifest(const std::string& file);

// `qtshare-import collect [--out FILE] MANIFEST | DIR...`; returns the exit status.
int run_collect(int argc, char** argv, int first);

}  // namespace qt::import
