// qtshare: haplotype estimation, phase resolution, rare-haplotype merging and
// the haplotype-sharing test of a quantitative trait in nuclear families.
// One run in the working directory, driven by its "parameters" file.
#include <cstdio>
#include <cstring>

#include "driver/run.h"
#include "support/threads.h"

namespace {

const char* kHelp =
    "qtshare " QTSHARE_VERSION
    ": haplotype-sharing association test of a quantitative trait in nuclear families\n"
    "\n"
    "Usage: qtshare            run the analysis described by ./parameters\n"
    "       qtshare --help     show this text\n"
    "       qtshare --version  show the version\n"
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
    "Prints the p-values on standard output, then waits for Enter.\n"
    "\n"
    "Both input files are explained field by field in README.md, in the\n"
    "source folder of qtshare.\n";

}  // namespace

int main(int argc, char** argv) {
  qt::prefer_passive_wait(argv);
  qt::use_threads(qt::available_threads());
  if (argc == 1) return qt::run();
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("qtshare %s\n", QTSHARE_VERSION);
    return 0;
  }
  std::fprintf(stderr,
               "qtshare: unknown argument '%s'\n"
               "usage: qtshare [--help | --version]  (a run reads ./parameters)\n",
               argv[1]);
  return 2;
}
