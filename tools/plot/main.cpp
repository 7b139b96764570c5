// qtshare-plot: draws the per-marker p-values of a finished qtshare run (or
// of a collected results table) as an SVG picture.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "plotdata.h"
#include "svg.h"

namespace {

constexpr const char* usage = "Usage: qtshare-plot [-o FILE.svg] [--permutations N] RUN_FOLDER|results.tsv\n";

void print_help() {
  std::printf(
      "%s\n"
      "Draws -log10 p-value per marker against position (Mb) as an SVG picture.\n\n"
      "RUN_FOLDER  a folder in which qtshare has finished a run with the association test: its\n"
      "            \"parameters\" give the map and the output file, whose appended result report\n"
      "            gives the p-values; an optional \"markers.tsv\" (index, id, chrom, pos, alleles)\n"
      "            names the markers. A folder without \"parameters\" but with \"results.tsv\" is\n"
      "            read as a results table.\n"
      "results.tsv a table with the header window, marker, id, chrom, pos, pvalue, overall (tab-\n"
      "            separated, one row per window and marker): one colour per window, one panel\n"
      "            per chromosome.\n\n"
      "The marker with the smallest p-value (the one the overall p-value stands for) is marked\n"
      "with a dashed line; p-values of 0 are drawn as open triangles at -log10(1/(2*permutations)).\n\n"
      "Options:\n"
      "  -o, --output FILE    the picture to write [RUN_FOLDER/pvalues.svg, or results.svg beside the table]\n"
      "  --permutations N     permutations behind a results table, for the height of p = 0 [from the\n"
      "                       run's parameters; for a table, half the smallest p-value]\n"
      "  --help               this text\n"
      "  --version            the version\n",
      usage);
}

[[noreturn]] void usage_error(const std::string& message) {
  std::fprintf(stderr, "qtshare-plot: %s\n%s", message.c_str(), usage);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::string input, out;
  int permutations = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      print_help();
      return 0;
    }
    if (arg == "--version") {
      std::printf("qtshare-plot %s\n", QTSHARE_VERSION);
      return 0;
    }
    if (arg == "-o" || arg == "--output" || arg == "--permutations") {
      if (i + 1 >= argc) usage_error(arg + " needs a value");
      const std::string value = argv[++i];
      if (arg == "--permutations") {
        char* end = nullptr;
        const long n = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || n < 1 || n > 1000000000)
          usage_error("--permutations needs a positive integer, found '" + value + "'");
        permutations = static_cast<int>(n);
      } else {
        out = value;
      }
    } else if (arg.rfind("-", 0) == 0) {
      usage_error("unknown option " + arg);
    } else if (input.empty()) {
      input = arg;
    } else {
      usage_error("one run folder or results table, please; found also " + arg);
    }
  }
  if (input.empty()) usage_error("no run folder or results table given");

  qt::plot::PlotData data;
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
  if (permutations > 0) data.permutations = permutations;

  const std::string svg = qt::plot::render_svg(data);
  std::FILE* f = std::fopen(out.c_str(), "wb");
  if (!f || std::fwrite(svg.data(), 1, svg.size(), f) != svg.size() || std::fclose(f) != 0)
    qt::plot::refuse("cannot write " + out);
  std::printf("qtshare-plot: wrote %s\n", out.c_str());
  return 0;
}
