// qtshare-plot: the pictures of a study as SVG documents. The regional plot
// of one window (a finished run folder, or one window of the collected
// tables), and the Manhattan and QQ plots of the collected per-SNP table.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "genome.h"
#include "picture_file.h"
#include "plotdata.h"
#include "region.h"
#include "report.h"
#include "support/linereader.h"
#include "support/message.h"
#include "support/options.h"
#include "support/out_of_memory.h"
#include "support/regular_file.h"
#include "support/staged_output.h"
#include "support/streams.h"

namespace {

namespace fs = std::filesystem;

// The first word of each usage line is matched as a literal in main, so a renamed or added command
// must change in both places. The options named in these lines must also have a row in kOptions.
const qt::ProgramText kProgram = {
    "qtshare-plot",
    "qtshare-plot [region] RUN_FOLDER [-o FILE.svg]\n"
    "qtshare-plot region SNPS.tsv --window W [--windows WINDOWS.tsv] [-o FILE.svg]\n"
    "qtshare-plot manhattan SNPS.tsv [--windows WINDOWS.tsv] [--keep P] [--suggestive P] [--labels N] [-o FILE.svg]\n"
    "qtshare-plot qq SNPS.tsv [--keep P] [-o FILE.svg]\n"
    "qtshare-plot report SNPS.tsv [--windows WINDOWS.tsv] [--keep P] [--suggestive P] [--labels N] [-o FILE.html]",
    "Draws pictures of the p-values of a haplotype sharing study: SVG, or PNG and PDF\n"
    "(through rsvg-convert) for an -o FILE ending in .png or .pdf.\n"
    "\n"
    "region     -log10 p per marker of one window against position (Mb): a finished run folder\n"
    "           (its \"parameters\", the report at the end of its output file, and \"markers.tsv\"\n"
    "           and \"qtshare.log\" when present), or window W of the collected tables (30 or w030;\n"
    "           top: the smallest overall p, ties to the smallest SNP p). Every tied\n"
    "           smallest p is ringed; the region-wide line is where a marker would be significant\n"
    "           at 0.05 over the window, from its overall p-value.\n"
    "manhattan  the collected per-SNP table (PREFIX.snps.tsv, or a folder holding snps.tsv) along\n"
    "           the genome, with the genome-wide line at 0.05 / windows and a suggestive line; the\n"
    "           top hit of each window below the suggestive line is named.\n"
    "qq         the collected per-SNP table against its expectation, with the genomic inflation\n"
    "           lambda from the median p-value.\n"
    "report     one self-contained HTML file of the study: the three pictures, sortable tables of\n"
    "           the top windows and SNPs, the settings and test, the runs' diagnostics and the\n"
    "           import's log (from PREFIX.collect.log beside the tables).\n"
    "\n"
    "A p-value below 1/permutations is drawn at 1/permutations as an open triangle. SNPs with p\n"
    "below --keep are all drawn; the others are thinned to one mark per 2x2-pixel cell, and the\n"
    "figure says how many.",
    2,
};

// The long names are the keys by which main asks for each value. The defaults given here are only
// text: the values used come from GenomeOptions (keep 1e-3, labels 10), from the 0 that main
// passes for suggestive, and from the paths main builds, so change them together.
const qt::OptionRow kOptions[] = {
    {"output", "FILE", "the picture, .svg .png .pdf",
     "RUN_FOLDER/pvalues.svg; PREFIX.manhattan.svg, PREFIX.qq.svg, PREFIX.region-W.svg, PREFIX.report.html beside "
     "PREFIX.snps.tsv", 'o'},
    {"windows", "FILE", "the collected windows table (the number of windows, a window's overall p)",
     "PREFIX.windows.tsv beside PREFIX.snps.tsv; without one, the windows named in the SNP table are counted"},
    {"window", "W", "the window of a regional plot from the collected tables"},
    {"keep", "P", "SNPs with a p-value below P are never thinned", "0.001"},
    {"suggestive", "P", "the suggestive line of the Manhattan plot", "1 / windows"},
    {"labels", "N", "top hits named on the Manhattan plot, at most", "10"},
};

// PREFIX.snps.tsv -> PREFIX.WHAT; a folder holds snps.tsv and windows.tsv.
std::string beside(const std::string& snps, const std::string& what) {
  // The suffix has no leading dot or slash, so whatever stands before it is kept: "a.snps.tsv"
  // with "qq.svg" gives "a.qq.svg", and "dir/snps.tsv" with "windows.tsv" gives "dir/windows.tsv".
  const std::string suffix = "snps.tsv";
  if (snps.size() >= suffix.size() && snps.compare(snps.size() - suffix.size(), suffix.size(), suffix) == 0)
    return snps.substr(0, snps.size() - suffix.size()) + what;
  // A table under another name gets the ending appended, "table.txt" becoming "table.txt.qq.svg",
  // so the result never equals the input's own path.
  return snps + "." + what;
}

// The report replaces only an earlier report.
void write_report(const std::string& out, const std::string& html) {
  // With an error code, exists returns false instead of throwing; a path that cannot be examined
  // then goes on to the write, which reports its own failure.
  std::error_code ec;
  if (fs::exists(out, ec)) {
    // An empty result lets the content check go ahead; any other text names what stands at the
    // path and ends up in the refusal.
    std::string found = qt::irregular_kind(out);
    if (found.empty()) {
      // Exactly the 14 bytes of the marker, with no room for a terminating zero, which is why the
      // comparison below builds its string from the count read.
      char head[14] = {};  // "<!DOCTYPE html"
      std::FILE* f = std::fopen(out.c_str(), "rb");
      // A file that cannot be opened counts as 0 bytes read, fails the comparison and is refused
      // like any other file that is not a report.
      const std::size_t got = f == nullptr ? 0 : std::fread(head, 1, sizeof head, f);
      if (f != nullptr) std::fclose(f);
      if (std::string(head, got) == "<!DOCTYPE html") found = "";
      else found = "a file that is not an HTML report";
    }
    if (!found.empty())
      qt::plot::refuse(out + ": expected an HTML report to replace, or a new name, found " + found + ": choose another -o");
  }
  // The failure object tests true when the write went wrong, so the line on standard output is
  // meant for a finished file only.
  if (const qt::FileWriteFailure failed = qt::write_whole_files({{out, html}})) qt::plot::refuse(failed.message());
  std::printf("qtshare-plot: wrote %s\n", out.c_str());
}

void write(const std::string& out, const std::string& svg) {
  qt::plot::write_picture(out, svg);
  std::printf("qtshare-plot: wrote %s\n", out.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  qt::end_run_when_memory_runs_out(
      "qtshare-plot", "draw a smaller table (one chromosome, or the SNPs below a p-value), or use a machine with more memory");
  qt::keep_standard_streams();  // no file it opens may take the place of stdout or stderr
  qt::set_program_name("qtshare-plot");  // the run's own readers stop with this name
  qt::Options options(kProgram, kOptions);
  std::string command, input, out, windows_file, window;
  qt::plot::GenomeOptions genome;
  try {
    // A false return ends the run with status 0 before any operand is looked at; mistakes arrive
    // as UsageError instead.
    if (!options.parse(argc, argv)) return 0;
    std::vector<std::string> operands = options.operands();
    // Only an exact match is taken as a command, so a run folder that is itself called "qq" has to
    // be given as "./qq".
    if (!operands.empty() &&
        (operands[0] == "region" || operands[0] == "manhattan" || operands[0] == "qq" || operands[0] == "report")) {
      command = operands[0];
      operands.erase(operands.begin());
    }
    if (command.empty()) command = "region";
    if (operands.empty()) throw qt::UsageError("no run folder or table given");
    if (operands.size() > 1) throw qt::UsageError("one run folder or table, please; found also " + operands[1]);
    input = operands[0];
    out = options.text("output");
    windows_file = options.text("windows");
    window = options.text("window");
    genome.keep = options.real("keep", 0, 1, genome.keep);
    // The fallback 0 means not given, and the Manhattan plot then uses 1 / windows. The lower
    // bound 1e-300 keeps a typed 0 from passing for that and keeps the line's -log10 finite.
    genome.suggestive = options.real("suggestive", 1e-300, 1, 0);
    // The upper bound keeps the cast to int within range; 0 names no hits at all.
    genome.labels = static_cast<int>(options.whole("labels", 0, 1000, genome.labels));
    if (options.given("window") && command != "region") throw qt::UsageError("--window belongs to the regional plot");
    // Below, an empty window name means that the option was absent, so an empty value has to be
    // stopped here.
    if (options.given("window") && window.empty()) throw qt::UsageError("--window needs a window name");
  } catch (const qt::UsageError& e) {
    return qt::usage_exit(options, e.what());
  }

  // A folder is a finished run only without --window; with it, the folder is taken as the one
  // holding snps.tsv. A path that does not exist is no directory and ends in the usage message
  // below.
  const bool run_folder = command == "region" && fs::is_directory(input) && window.empty();
  if (command == "region" && !run_folder && window.empty())
    return qt::usage_exit(options, "a regional plot from the collected tables needs --window W");
  try {
    if (run_folder) {
      const qt::plot::Region r = qt::plot::read_run_folder(input);
      write(out.empty() ? (fs::path(input) / "pvalues.svg").string() : out, qt::plot::render_region(r));
      return qt::flush_standard_output("qtshare-plot") ? 0 : 1;
    }
    std::string snps = input;
    if (fs::is_directory(input)) snps = (fs::path(input) / "snps.tsv").string();
    // An explicit --windows wins over the neighbouring file. With neither, the name stays empty
    // and the plots other than region go on without a windows table.
    if (windows_file.empty() && fs::exists(beside(snps, "windows.tsv"))) windows_file = beside(snps, "windows.tsv");
    if (command == "region" && windows_file.empty())
      return qt::usage_exit(options, "a regional plot from the collected tables needs the windows table (--windows)");
    const qt::plot::Genome g = qt::plot::read_snps(snps);
    std::vector<qt::plot::WindowRow> windows;
    if (!windows_file.empty()) {
      windows = qt::plot::read_windows(windows_file);
      qt::plot::check_tables_agree(g, windows, windows_file);
      // Sets the significance lines: 2000 windows give 0.05 / 2000 = 2.5e-5 genome-wide and 1 /
      // 2000 = 5e-4 suggestive. Left at 0, the Manhattan plot counts the windows named in the SNP
      // table.
      genome.windows = windows.size();
    }
    // The default file name carries the window as typed, so "30" and "w030" lead to different
    // files.
    if (command == "region")
      write(out.empty() ? beside(snps, "region-" + window + ".svg") : out,
            qt::plot::render_region(qt::plot::region_of(g, windows, window)));
    else if (command == "manhattan")
      write(out.empty() ? beside(snps, "manhattan.svg") : out, qt::plot::render_manhattan(g, windows, genome));
    else if (command == "report") {
      qt::plot::ReportInput report;
      report.snps_file = snps;
      report.windows_file = windows_file;
      // The report borrows the tables through pointers; g and windows must stay alive and
      // unchanged until render_report returns.
      report.genome = &g;
      report.windows = &windows;
      report.options = genome;
      // The log is optional: without a regular file of that name the field keeps its initial
      // value.
      if (fs::is_regular_file(beside(snps, "collect.log"))) report.collect_log = qt::read_whole_file(beside(snps, "collect.log"));
      write_report(out.empty() ? beside(snps, "report.html") : out, qt::plot::render_report(report));
    }
    else
      write(out.empty() ? beside(snps, "qq.svg") : out, qt::plot::render_qq(g, genome));
  } catch (const qt::InputError& e) {
    qt::plot::refuse(e.what());
  }
  // The "wrote" lines may still be buffered, so a failed flush turns the exit status into 1.
  return qt::flush_standard_output("qtshare-plot") ? 0 : 1;
}
