// One run: read the input, estimate and resolve haplotypes, merge rare
// ones when asked, test and report when asked, then the final prompt.
#include "driver/run.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "association/uniform_stream.h"
#include "association/test_stage.h"
#include "driver/diagnostics.h"
#include "driver/input.h"
#include "driver/marker_stats.h"
#include "driver/report.h"
#include "driver/result_record.h"
#include "driver/runlog.h"
#include "driver/sexes.h"
#include "estimation/estimate_haplotypes.h"
#include "haplotype/haptable.h"
#include "phase/confidence.h"
#include "phase/merge_rare.h"
#include "phase/resolve_phase.h"
#include "support/frozen_messages.h"
#include "support/regular_file.h"
#include "support/fail.h"
#include "support/message.h"
#include "support/staged_output.h"

namespace qt {

bool parse_marker_range(const std::string& text, int& first, int& last) {
  const std::size_t dash = text.find('-');
  if (dash == std::string::npos) return false;
  const auto whole = [](const char* from, const char* to, int& v) {
    if (from == to || *from < '0' || *from > '9') return false;
    const auto [end, ec] = std::from_chars(from, to, v);
    return ec == std::errc() && end == to;
  };
  const char* s = text.data();
  return whole(s, s + dash, first) && whole(s + dash + 1, s + text.size(), last) && first >= 1 && first <= last;
}

// Positions are measured from the first marker; one analysis point per marker.
void set_points(RunParameters& p) {
  p.npoint = p.nmarker;
  for (int m = 2; m <= p.nmarker; ++m) p.mdist[m] = p.mdist[m] - p.mdist[1];
  p.mdist[1] = 0;
  p.loc1 = dvector(1, p.npoint);
  for (int k = 1; k <= p.npoint; ++k) p.loc1[k] = p.mdist[k];
}

int run(RunHooks& hooks, const RunOptions& options) {
  // The run's parameters, read once; every stage is handed what it uses.
  RunParameters p;
  p.max_memory = options.max_memory;
  p.x_chromosome = !options.sexes.empty();
  Sample s;
  hooks.stage("input", [&] {
    if (!p.x_chromosome) {
      s = read_input(p);
      return;
    }
    const PedigreeSource source = read_parameters(p);
    require_regular_file(source.name);
    s = read_pedigree(source, p);
    read_sexes(options.sexes, source.name, p.nmarker, s);
  });
  hooks.input(s, p);
  record_run_inputs("parameters", p.pedigree_file, p.output, p.permu, options.sexes);
  if (!options.marker_stats.empty()) {
    if (p.FT != 2)
      fail("--marker-stats: the parameters ask for no test (analysis type " + std::to_string(p.FT) +
           ", not 2), so there are no statistics to write");
    refuse_marker_stats_file(options.marker_stats, p.pedigree_file, p.output);
  }
  const int core_first = options.test.core_first, core_last = options.test.core_last;
  if (core_first > 0) {
    if (p.FT != 2)
      fail("--core-markers: the parameters ask for no test (analysis type " + std::to_string(p.FT) +
           ", not 2), so there are no markers to test");
    if (core_last > p.nmarker)
      fail("--core-markers: expected markers from 1 to " + std::to_string(p.nmarker) +
           ", the markers of the parameters file, found \"" + std::to_string(core_first) + "-" +
           std::to_string(core_last) + "\"");
  }
  // The log of an earlier run would describe the results this run replaces;
  // it goes once the input is accepted, before anything is written.
  remove_run_log();
  set_points(p);
  const int nmarker = p.nmarker;
  DVector pvalue = dvector(1, nmarker);
  PhaseDiagnostics phase;
  if (p.Indicator == 0) centre_traits(s);
  hooks.stage("estimation", [&] {
    EmStats iterations;
    const HapTable t = estimate_haplotypes(s, p.numall, nmarker, p.block, p.max_memory, iterations);
    hooks.estimated(iterations);
    write_haptable(stage_output(p.output), t, nmarker);
    resolve_phase(t, s, nmarker);
    phase.haplotypes = t.N;
    phase.founder_chromosomes = 4 * s.families;
    phase.confident = phase_confident_share(t, s.x_chromosome);
  });
  if (p.INDM == 1) {
    hooks.stage("merging", [&] {
      // Merging works on the table as written: frequencies as printed.
      const HapTable merged = merge_rare(read_haptable(stage_output(p.output), s.families, nmarker), nmarker, p.alpha);
      write_haptable(stage_output("mergerare.txt"), merged, nmarker);
      resolve_phase(merged, s, nmarker);
      phase.confident = phase_confident_share(merged, s.x_chromosome);
    });
  }
  int done = 0;
  judge_phase(phase);
  PermutationOptions test_options = options.test;
  test_options.permu = p.permu;
  if (p.FT == 2) {
    // The phase warning comes before the test's long wait, where a user sees it.
    if (phase.warning) print_error("qtshare", phase_warning_text(phase));
    hooks.stage("test", [&] {
      // Without the options this is the sharing test bit for bit; the
      // statistics it keeps feed the note below.  Every run draws its sign
      // flips from the generator's first states.
      UniformStream random;
      MarkerStatistics stats;
      const MarkerMap map{p.nmarker, p.mdist, p.npoint, p.loc1};
      const PermutationOutcome outcome =
          test_association(s, map, pvalue, test_options, random, options.allele_test, stats);
      write_report(stage_output(p.output), p.output, pvalue, outcome.overall);
      if (!options.marker_stats.empty()) write_marker_stats(options.marker_stats, stats);
      done = outcome.done;
      if (!options.test.two_sided) {
        // Over the markers tested: the bound counts them.
        const int first = core_first > 0 ? core_first : 1, last = core_first > 0 ? core_last : p.nmarker;
        const std::vector<double> tested(stats.sharing.begin() + (first - 1), stats.sharing.begin() + last);
        double bound = 1;
        const int marker = strongly_negative_marker(tested, s.families, outcome.overall, bound);
        if (marker > 0) print_error("qtshare", negative_note_text(marker + first - 1, bound, outcome.overall));
      }
    });
  }
  record_test(test_options, done);
  if (options.log) {
    char share[32];
    std::snprintf(share, sizeof share, "%.4f", phase.confident);
    LogLines lines = {{"allele_test", options.allele_test ? "1" : "0"},
                      {"haplotypes", std::to_string(phase.haplotypes)},
                      {"founder_chromosomes", std::to_string(phase.founder_chromosomes)},
                      {"phase_confident", share},
                      {"phase_warning", phase.warning ? "1" : "0"},
                      {"x_chromosome", p.x_chromosome ? "1" : "0"}};
    if (core_first > 0) lines.emplace_back("core_markers", std::to_string(core_first) + "-" + std::to_string(core_last));
    write_run_log(options.command, test_options, done, lines);
  }
  commit_outputs();
  if (hooks.final_prompt()) {
    std::fputs(frozen::kDonePrompt, stdout);
    std::fflush(stdout);
    char c = 0;
    if (std::scanf("%c", &c) != 1) c = 0;  // end of input ends the wait too
  }
  // A run whose standard output could not be written has not succeeded.
  return std::ferror(stdout) ? 1 : 0;
}

int run(const RunOptions& options) {
  RunHooks plain;
  return run(plain, options);
}

}  // namespace qt
