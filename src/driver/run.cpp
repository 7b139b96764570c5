// One run: read the input, estimate and resolve haplotypes, merge rare
// ones when asked, test and report when asked, then the final prompt.
#include "driver/run.h"

#include <cstdio>

#include "association/rand1.h"
#include "association/test.h"
#include "driver/input.h"
#include "driver/report.h"
#include "driver/result_record.h"
#include "driver/runlog.h"
#include "driver/sexes.h"
#include "estimation/femphasemissing1.h"
#include "haplotype/haptable.h"
#include "phase/mergehap.h"
#include "phase/resolve.h"
#include "support/regular_file.h"
#include "support/staged_output.h"
#include "support/state.h"

namespace qt {

// Positions are measured from the first marker; one analysis point per marker.
void set_points() {
  npoint = nmarker;
  for (int m = 2; m <= nmarker; ++m) mdist[m] = mdist[m] - mdist[1];
  mdist[1] = 0;
  loc1 = dvector(1, npoint);
  for (int p = 1; p <= npoint; ++p) loc1[p] = mdist[p];
}

int run(RunHooks& hooks, const RunOptions& options) {
  RX = 13;
  RY = 11;
  RZ = 3;
  Sample s;
  hooks.stage("input", [&] {
    if (options.sexes.empty()) {
      s = read_data();
      return;
    }
    const PedigreeSource source = read_parameters();
    require_regular_file(source.name);
    s = read_pedigree(source);
    read_sexes(options.sexes, source.name, s);
  });
  hooks.input(s);
  record_run_inputs("parameters", pedigree_file);
  // The log of an earlier run would describe the results this run replaces;
  // it goes once the input is accepted, before anything is written.
  remove_run_log();
  set_points();
  DVector pvalue = dvector(1, nmarker);
  if (Indicator == 0) pre_data(s);
  hooks.stage("estimation", [&] {
    EmStats iterations;
    const HapTable t = femphasemissing1(s, numall, nmarker, block, iterations);
    hooks.estimated(iterations);
    write_haptable(stage_output(output), t, nmarker);
    resolve_phase(t, s, nmarker);
  });
  if (INDM == 1) {
    hooks.stage("merging", [&] {
      // Merging works on the table as written: frequencies as printed.
      const HapTable merged = mergehap(read_haptable(stage_output(output), s.sample, nmarker));
      write_haptable(stage_output("mergerare.txt"), merged, nmarker);
      resolve_phase(merged, s, nmarker);
    });
  }
  int done = 0;
  if (FT == 2) {
    hooks.stage("test", [&] {
      const PermutationOutcome outcome = test(s, pvalue, options.test);
      write_report(stage_output(output), pvalue, outcome.overall);
      done = outcome.done;
    });
  }
  record_test(options.test, done);
  if (options.log) write_run_log(options.command, options.test, done);
  commit_outputs();
  if (hooks.final_prompt()) {
    std::printf("DONE\n Press Enter to continue\n");
    std::fflush(stdout);
    char c = 0;
    if (std::scanf("%c", &c) != 1) c = 0;  // end of input ends the wait too
  }
  loc1.release();
  mdist.release();
  numall.release();
  // A run whose standard output could not be written has not succeeded.
  return std::ferror(stdout) ? 1 : 0;
}

int run(const RunOptions& options) {
  RunHooks plain;
  return run(plain, options);
}

}  // namespace qt
