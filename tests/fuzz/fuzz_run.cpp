// libFuzzer target: arbitrary bytes through the input readers, and small
// complete runs on arbitrary pedigree files.
//
// Input: byte 0 picks the mode.  Even: the rest is a parameters file and a
// pedigree file separated by a line "====", read by the readers only.  Odd:
// bytes 1..8 choose a small set of parameters (so that a run stays small)
// and the rest is the pedigree file of a complete run.  Every stop of the
// program (end_run) throws back to here instead of ending the process: the
// stages run under a DeferStops, and a stop's staged files are discarded.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "driver/input.h"
#include "driver/run.h"
#include "support/fail.h"
#include "support/staged_output.h"

namespace {

void write(const char* name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

std::string small_parameters(const std::uint8_t* b, int nindiv) {
  const int ft = 1 + b[0] % 2;
  const int nmarker = 1 + b[1] % 6;
  const int block = 1 + b[2] % 3;
  const int permu = 1 + b[3] % 20;
  const int indm = b[4] % 2;
  const int indicator = b[5] % 2;
  std::string positions, alleles;
  for (int m = 0; m < nmarker; ++m) {
    positions += std::to_string(100000 * (m + 1) + 1000 * (b[6] % 7) * m) + " ";
    alleles += (b[7] >> m) % 2 ? "3 " : "2 ";
  }
  return "fuzz\nlabel\n" + std::to_string(ft) + "\nfiles\nped out.txt\nind\n" +
         std::to_string(indicator) + "\nm\n" + std::to_string(nmarker) + "\npos\n" + positions +
         "\nall\n" + alleles + "\nperm\n" + std::to_string(permu) + "\nn\n" +
         std::to_string(nindiv) + "\nest\nblock\n" + std::to_string(block) + "\nmerge\n" +
         std::to_string(indm) + "\nalpha\n0.0" + std::to_string(b[6] % 10) + "\n";
}

int lines_in(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char dir[] = "/tmp/qtshare-fuzz-XXXXXX";
  if (mkdtemp(dir) == nullptr || chdir(dir) != 0) std::abort();
  if (std::freopen("/dev/null", "r", stdin) == nullptr) std::abort();
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9 || size > 4096) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Names with a slash could reach outside the scratch directory.
  if (rest.find('/') != std::string::npos) return 0;
  std::remove("out.txt");
  std::remove("mergerare.txt");
  try {
    const qt::DeferStops stops_throw;
    if (data[0] % 2 == 0) {
      const std::size_t cut = rest.find("\n====\n");
      if (cut == std::string::npos) return 0;
      write("parameters", rest.substr(0, cut + 1));
      write("ped", rest.substr(cut + 6));
      qt::RunParameters p;
      qt::read_input(p);
    } else {
      const std::string ped = rest.substr(8);
      const int members = lines_in(ped) - 1;  // after the header line
      write("parameters", small_parameters(data + 1, members < 3 ? 3 : members > 40 ? 40 : members));
      write("ped", ped);
      // Inputs whose configurations would pass the fuzzer's memory limit
      // are refused by the run's own budget, well below it.
      qt::RunOptions options;
      options.max_memory = std::int64_t{512} << 20;
      qt::run(options);
    }
  } catch (const qt::DeferredStop&) {
    qt::discard_outputs();
  }
  return 0;
}
