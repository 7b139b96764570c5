// One analysis run in the working directory, stage after stage.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "association/permutation.h"

#include "estimation/emstats.h"
#include "haplotype/sample.h"
#include "support/run_parameters.h"

namespace qt {

// What the command line asks of a run beyond ./parameters.
struct RunOptions {
  PermutationOptions test;   // --two-sided, --adaptive H, --core-markers FIRST-LAST
  bool allele_test = false;  // --allele-test
  std::string marker_stats;  // --marker-stats FILE; empty writes none
  bool log = false;          // write qtshare.log; set when any such option is given
  std::string command;      // the command line, for qtshare.log
  std::string sexes;        // --x-chromosome: the sexes file of a run on the X chromosome
  std::int64_t max_memory = 0;  // --max-memory in bytes; 0: what the process may use
};

// "FIRST-LAST", two whole numbers with 1 <= FIRST <= LAST (decimal digits,
// nothing else): the markers of --core-markers.  False for anything else.
bool parse_marker_range(const std::string& text, int& first, int& last);

// Rebases the positions on the first marker and sets one analysis point per
// marker (npoint, loc1).
void set_points(RunParameters& p);

// What an observer of a run (the stage benchmark) may see and change; the
// defaults are those of a plain run.
class RunHooks {
 public:
  virtual ~RunHooks() = default;
  // Runs one stage ("input", "estimation", "merging", "test").
  virtual void stage(const char* name, const std::function<void()>& body) {
    (void)name;
    body();
  }
  // Sees the families and the parameters as read, before any stage changes
  // them.
  virtual void input(const Sample& s, const RunParameters& p) {
    (void)s;
    (void)p;
  }
  // Sees the EM iterations of the estimation.
  virtual void estimated(const EmStats& iterations) { (void)iterations; }
  // Whether the run ends with its "Press Enter" prompt and wait.
  virtual bool final_prompt() const { return true; }
};

// The whole run; returns the exit status.
int run(RunHooks& hooks, const RunOptions& options = {});
int run(const RunOptions& options = {});

}  // namespace qt
