// qtshare.log: what a run with a test option did, for the tools that read
// its report.  Written only when an option asks for it, so that a run
// without options leaves exactly the files it always left, and only by a
// run that ends normally.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "association/permutation.h"

namespace qt {

// Removes a qtshare.log left by an earlier run: it would describe results
// that this run replaces.  Every run whose input is accepted starts with it.
void remove_run_log();

// Writes "qtshare.log" in the working directory, staged to land with the
// results: tab-separated key and value lines version, command, test,
// adaptive, permutations (done), permu (options.permu), then the `more` keys
// and values in their order.
using LogLines = std::vector<std::pair<std::string, std::string>>;
void write_run_log(const std::string& command, const PermutationOptions& options, int done,
                   const LogLines& more = {});

}  // namespace qt
