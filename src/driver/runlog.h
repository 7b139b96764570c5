// qtshare.log: what a run with a test option did, for the tools that read
// its report.  Written only when an option asks for it, so that a run
// without options leaves exactly the files it always left, and only by a
// run that ends normally.  Its writer and its one reader live here.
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

// What a run log says, as the companions (collect, qtshare-plot) read it.
struct RunLog {
  std::string test;       // one-sided or two-sided
  long permutations = 0;  // done
  bool allele_test = false, x_chromosome = false;
  // The run's diagnostics as written; empty when the log does not give them.
  std::string phase_warning, haplotypes, founder_chromosomes, phase_confident;
};

// Reads the run log `file` of a run whose parameters ask for `permu`
// permutations.  qtshare writes every line as "key<TAB>value", each key once,
// with a test and the permutations done: a log that breaks this, or gives a
// value qtshare would not write, was changed or damaged after the run, and
// is refused (InputError "FILE:LINE: expected ..., found ...", at the first
// line that breaks it).  Keys it does not know are passed over.
RunLog read_run_log(const std::string& file, long permu);

}  // namespace qt
