// qtshare-plot: draws the per-marker p-values of a finished qtshare run (or
// of a collected results table) as an SVG picture.
#include <cstdio>
#include <filesystem>
#include <string>

#include "plotdata.h"
#include "support/linereader.h"
#include "support/message.h"
#include "support/options.h"
#include "support/out_of_memory.h"
#include "svg.h"

namespace {

const qt::ProgramText kProgram = {
    "qtshare-plot",
    "qtshare-plot [-o FILE.svg] [--permutations N] RUN_FOLDER|results.tsv",
    "Draws -log10 p-value per marker against position (Mb) as an SVG picture.\n"
    "\n"
    "RUN_FOLDER  a folder in which qtshare has finished a run with the association test: its\n"
    "            \"parameters\" give the map and the output file, whose appended result report\n"
    "            gives the p-values; an optional \"markers.tsv\" (index, id, chrom, pos, alleles)\n"
    "            names the markers. A folder without \"parameters\" but with \"results.tsv\" is\n"
    "            read as a results table.\n"
    "results.tsv a table with the header window, marker, id, chrom, pos, pvalue, overall (tab-\n"
    "            separated, one row per window and marker): one colour per window, one panel\n"
    "            per chromosome.\n"
    "\n"
    "The marker with the smallest p-value (the one the overall p-value stands for) is marked\n"
    "with a dashed line; p-values of 0 are drawn as open triangles at -log10(1/(2*permutations)).",
    1,
};

const qt::OptionRow kOptions[] = {
    {"output", "FILE", "the picture to write", "RUN_FOLDER/pvalues.svg, or results.svg beside the table", 'o'},
    {"permutations", "N", "permutations behind a results table, for the height of p = 0",
     "from the run's parameters; for a table, half the smallest p-value"},
};

}  // namespace

int main(int argc, char** argv) {
  qt::end_run_when_memory_runs_out("qtshare-plot");
  namespace fs = std::filesystem;
  qt::set_program_name("qtshare-plot");  // the run's own readers stop with this name
  qt::Options options(kProgram, kOptions);
  std::string input, out;
  int permutations = 0;
  try {
    if (!options.parse(argc, argv)) return 0;
    if (options.operands().empty()) throw qt::UsageError("no run folder or results table given");
    input = options.operands().front();
    out = options.text("output");
    permutations = static_cast<int>(options.whole("permutations", 1, 1000000000, 0));
  } catch (const qt::UsageError& e) {
    return qt::usage_exit(options, e.what());
  }

  qt::plot::PlotData data;
  try {
    const bool folder = fs::is_directory(input);
    if (folder && !fs::exists(fs::path(input) / "parameters") && fs::exists(fs::path(input) / "results.tsv")) {
      data = qt::plot::read_results_table((fs::path(input) / "results.tsv").string());
      if (out.empty()) out = (fs::path(input) / "results.svg").string();
    } else if (folder) {
      data = qt::plot::read_run_folder(input);
      if (out.empty()) out = (fs::path(input) / "pvalues.svg").string();
    } else if (fs::exists(input)) {
      data = qt::plot::read_results_table(input);
      if (out.empty()) out = (fs::path(input).parent_path() / "results.svg").string();
    } else {
      qt::plot::refuse(input + ": no such folder or file");
    }
  } catch (const qt::InputError& e) {
    qt::plot::refuse(e.what());
  }
  if (permutations > 0) data.permutations = permutations;

  const std::string svg = qt::plot::render_svg(data);
  std::FILE* f = std::fopen(out.c_str(), "wb");
  if (!f || std::fwrite(svg.data(), 1, svg.size(), f) != svg.size() || std::fclose(f) != 0)
    qt::plot::refuse("cannot write " + out);
  std::printf("qtshare-plot: wrote %s\n", out.c_str());
  return 0;
}
