// qtshare: haplotype estimation, phase resolution, rare-haplotype merging and
// the haplotype-sharing test of a quantitative trait in nuclear families.
// One run in the working directory, driven by its "parameters" file.
#include <cerrno>
#include <cstring>
#include <vector>

#include "driver/run.h"
#include "driver/runlog.h"
#include "support/folder_lock.h"
#include "support/heap.h"
#include "support/memory_budget.h"
#include "support/message.h"
#include "support/options.h"
#include "support/out_of_memory.h"
#include "support/progress.h"
#include "support/streams.h"
#include "support/text_format.h"
#include "support/threads.h"

namespace {

// Help text only: nothing in it steers the run, so a change to the steps, the files or their names
// has to be repeated here by hand. Adjacent literals join into one string, which is why each line
// of the description carries its own \n.
const qt::ProgramText kProgram = {
    "qtshare",
    "qtshare [options]   (a run reads ./parameters)",
    "Haplotype-sharing association test of a quantitative trait in nuclear families.\n"
    "\n"
    "One run, in the current directory:\n"
    "  1. estimates haplotype frequencies with a block-wise EM that copes with\n"
    "     missing alleles and resolves every family's phase;\n"
    "  2. merges rare haplotypes when asked (INDM = 1);\n"
    "  3. tests association at every marker with a trait-weighted haplotype-sharing\n"
    "     statistic and sign-flip permutations when asked (FT = 2).\n"
    "\n"
    "Reads:   parameters            the settings of the run\n"
    "         the pedigree data file named in parameters\n"
    "Writes:  the output file named in parameters: the haplotype table, followed\n"
    "         by the p-values when the test runs\n"
    "         mergerare.txt         the merged haplotype table (INDM = 1)\n"
    "         qtshare.log           what the run did, with a test option\n"
    "         FILE                  per-marker statistics (--marker-stats FILE)\n"
    "Prints the p-values on standard output, then waits for Enter; warns on\n"
    "standard error when phase is too poorly resolved to trust the test.\n"
    "\n"
    "Both input files are explained field by field in docs/files.md, in the\n"
    "source folder of qtshare.\n",
    0,
};

// The options of a run, one row each ({name, value placeholder, help,
// default shown}); --help and --version come with every program.  Without
// any option, a run is exactly the analysis that ./parameters describes.
const std::vector<qt::OptionRow> kOptions = {
    {"threads", "N",
     "threads to use; the results are the same for every N. The default is the CPUs this process "
     "may use: its affinity mask, cgroup CPU quota, SLURM_CPUS_PER_TASK and OMP_NUM_THREADS",
     "the CPUs available"},
    {"two-sided", nullptr,
     "two-sided test: compare the size |T| of each statistic with the permutations' sizes, so that "
     "transmitted haplotypes that share less with the sample (as with an effect of a minor allele) "
     "count as evidence too; the overall p-value compares the largest |T| over the markers. "
     "Writes qtshare.log",
     "one-sided"},
    {"adaptive", "H",
     "stop permuting once H permutations have reached or exceeded the observed overall statistic "
     "(one that equals it counts 1/2, as in the p-values); the overall p-value is then H (or H + 1/2) "
     "over the permutations done, permu stays the upper limit. The per-marker p-values come from the "
     "same permutations, so in a window that stops early they are coarse: use it to screen many "
     "windows, not for per-marker results. Writes qtshare.log",
     "all permu permutations"},
    {"core-markers", "FIRST-LAST",
     "test markers FIRST to LAST only (1-based, in the map order of the parameters file): the per-marker "
     "p-values, the overall statistic, its permutations and the --adaptive stop take these markers alone, "
     "while the estimation, phase, merging and the shared lengths use every marker. The other markers are "
     "reported with the p-value NA (not tested). For the windows of an import, whose flanks the "
     "neighbouring windows test as their core. Writes qtshare.log",
     "every marker"},
    {"x-chromosome", "SEXES",
     "the markers lie on the X chromosome; SEXES gives the sex of every member line of the pedigree "
     "data file (family number, then 1 male or 2 female). Fathers and sons carry one X, written as "
     "their allele twice; a father passes his X to his daughters and none to his sons, so only the "
     "mothers' transmissions are tested. qtshare-import writes SEXES as x_sexes.txt for X",
     "autosomal markers"},
    {"allele-test", nullptr,
     "also test, on the same sign flips, the trait-weighted count of the minor allele (at a marker of "
     "more alleles: of each allele on its own) on the transmitted minus the untransmitted "
     "haplotypes, at every marker and always two-sided: the single-SNP view that the sharing statistic "
     "lacks. Each marker's p-value is then that of the largest of its standardised statistics, and "
     "the overall p-value that of the largest over the markers and all statistics. Writes qtshare.log",
     "the sharing test only"},
    {"marker-stats", "FILE",
     "write FILE: per marker the signed sharing and allele statistics, the families whose sharing "
     "components are not 0, each statistic's own p-value and the allele whose count the allele "
     "statistic is, so that its sign can be read (tab-separated, one header line). Writes qtshare.log",
     "no such file"},
    {"progress", "FILE",
     "append a progress line to FILE when each long stage (estimation, sharing scores, permutations) "
     "starts, every 5 seconds while it works, and when it ends: the stage, done/total and the seconds "
     "it has taken; for runs without a terminal, whose standard error shows no progress line. "
     "Standard output and the run's files stay as they are",
     "none"},
    {"max-memory", "SIZE",
     "memory the run may use, as 4G, 500M or bytes: a block whose compatible configurations would "
     "need more than a third of it stops the run with a message naming the block and the family",
     "the memory this process may use (its cgroup limit, else the RAM available)"},
};

}  // namespace

// Control passes through process set-up, option parsing into `run`, the folder lock and then the
// analysis. The exit status is 0 when parse leaves nothing to run, usage_exit's value for a bad
// option, and otherwise that of the run, or 1 when standard output cannot be flushed.
int main(int argc, char** argv) {
  // The set-up calls come ahead of option parsing, so they are in place before a usage message can
  // be printed and before use_threads sets the thread count.
  qt::end_run_when_memory_runs_out("qtshare");
  qt::restore_standard_error();
  qt::keep_standard_streams();
  qt::prefer_passive_wait(argv);
  qt::keep_freed_memory();
  // Declared outside the try block because the handler below still needs the options for
  // usage_exit, and the log decision after it asks which ones were given.
  qt::Options options(kProgram, kOptions);
  qt::RunOptions run;
  // Every option is read and checked inside this block, before the folder is locked, so a
  // UsageError from any of them ends the program without the analysis having started.
  try {
    // A false return is a normal end, not an error, hence status 0.
    if (!options.parse(argc, argv)) return 0;
    // The last argument is the value used when --threads is absent; a given count has to lie in 1
    // to 4096.
    qt::use_threads(static_cast<int>(options.whole("threads", 1, 4096, qt::available_threads())));
    run.test.two_sided = options.flag("two-sided");
    // The default 0 lies outside the accepted range, which starts at 1, so 0 can only mean that no
    // early stop was asked for.
    run.test.adaptive = static_cast<int>(options.whole("adaptive", 1, qt::kWholeMax, 0));
    // Testing given() separately tells an absent option from an empty value: an empty file name is
    // refused here instead of passing for a run without the option.
    if (options.given("x-chromosome")) {
      run.sexes = options.text("x-chromosome");
      if (run.sexes.empty()) throw qt::UsageError("--x-chromosome: expected the name of a sexes file");
    }
    if (options.given("core-markers")) {
      const std::string range = options.text("core-markers");
      // Both ends go straight into run.test, so 5-12 sets core_first to 5 and core_last to 12. If
      // parsing fails, the throw abandons the run, and whatever was stored is not used. The last
      // marker is not compared with the map here, because the parameters file has not been read
      // yet.
      if (!qt::parse_marker_range(range, run.test.core_first, run.test.core_last))
        throw qt::UsageError("--core-markers: expected FIRST-LAST, marker numbers with 1 <= FIRST <= LAST, found " +
                             qt::quoted(range));
    }
    // Kept beside run.test, not inside it: test_association likewise takes allele_test as an
    // argument of its own, apart from the permutation options.
    run.allele_test = options.flag("allele-test");
    if (options.given("marker-stats")) {
      run.marker_stats = options.text("marker-stats");
      // Only the name is checked at this point; main does not open the file itself.
      if (run.marker_stats.empty()) throw qt::UsageError("--marker-stats: expected a file name, found \"\"");
    }
    if (options.given("max-memory")) {
      run.max_memory = qt::parse_memory_size(options.text("max-memory"));
      // One comparison refuses a size of 0 and any other text that gives no positive count. The
      // message quotes the text as typed, since the parsed number would not show what was wrong.
      if (run.max_memory < 1)
        throw qt::UsageError("--max-memory: expected a size such as 4G, 500M or a byte count, found " +
                             qt::quoted(options.text("max-memory")));
    }
    if (options.given("progress")) {
      const std::string file = options.text("progress");
      if (file.empty()) throw qt::UsageError("--progress: expected the name of a file to append to");
      // Unlike the options above, this one acts at once by opening its file, so a bad path is
      // reported before any long stage starts. Coming last, it is reached only when the other
      // options have been accepted, and a mistake in one of them leaves the progress file
      // untouched.
      if (!qt::set_progress_log(file.c_str()))
        throw qt::UsageError("--progress: " + qt::quoted(file) + ": cannot open it for appending: " +
                             std::strerror(errno));
    }
  } catch (const qt::UsageError& e) {
    return qt::usage_exit(options, e.what());
  }
  // Only the options that change the test leave a log; a run without them
  // leaves exactly the files it always left.
  run.log = options.given("two-sided") || options.given("adaptive") || options.given("allele-test") ||
            options.given("marker-stats") || options.given("x-chromosome") ||
            options.given("core-markers");
  // The command line is stored only for a run that keeps a log. With --threads, --max-memory or
  // --progress alone, run.log is false and run.command stays as it was.
  if (run.log) run.command = qt::command_line(argc, argv);
  // Taken before the run touches its files: names such as mergerare.txt and qtshare.log are fixed,
  // so two runs in one directory would write over each other's results.
  qt::lock_run_folder();
  const int status = qt::run(run);
  // Buffered output can fail as late as the flush, for instance on a full disk, so a run that
  // returned 0 still exits with 1 if its p-values could not be written. The flush is attempted
  // after a failed run too, and if it fails, 1 replaces that run's own status.
  return qt::flush_standard_output("qtshare") ? status : 1;
}
