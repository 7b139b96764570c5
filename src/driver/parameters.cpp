// The parameters file: every value comes after a fixed number of label lines,
// read as whitespace-separated fields, so values may share or span lines.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/input.h"
#include "support/fail.h"
#include "support/state.h"
#include "support/textin.h"

namespace qt {
namespace {

// An integer of at least `lowest`; anything else ends the run with a message.
int read_at_least(TextIn& in, const std::string& what, int lowest) {
  std::string field;
  const bool got = in.next_field(field);
  int value = 0;
  if (!got || !parse_int(field, value) || value < lowest)
    fail_at(in.name(), in.line(), what + " (an integer of at least " + std::to_string(lowest) + ")",
            describe_field(field, !got));
  return value;
}

void read_positions(TextIn& in) {
  double previous = 0;
  for (int m = 1; m <= nmarker; ++m) {
    const double bp = in.read_double("the position of marker " + std::to_string(m) + " (a number)");
    if (m > 1 && bp < previous)
      fail_at(in.name(), in.line(),
              "the position of marker " + std::to_string(m) + " at or after the position of marker " +
                  std::to_string(m - 1) + " (markers in map order)",
              std::to_string(bp) + " after " + std::to_string(previous));
    previous = bp;
    mdist[m] = bp / 100000;
  }
}

}  // namespace

PedigreeSource read_parameters(const std::string& file) {
  TextIn in(file);
  if (!in.is_open()) {
    std::printf("can't open the file parameters for reading in current directory\n");
    end_run(1);
  }
  PedigreeSource source;
  skipline(in, 2);
  FT = in.read_int("the analysis type (an integer)");
  skipline(in, 2);
  source.name = in.read_word("the pedigree data file name");
  output = in.read_word("the output file name");
  skipline(in, 2);
  Indicator = in.read_int("the trait indicator (an integer)");
  skipline(in, 2);
  nmarker = read_at_least(in, "the number of markers", 1);
  numall = ivector(1, nmarker);
  mdist = dvector(1, nmarker);
  skipline(in, 2);
  read_positions(in);
  skipline(in, 2);
  for (int m = 1; m <= nmarker; ++m)
    numall[m] = read_at_least(in, "the allele count of marker " + std::to_string(m), 1);
  skipline(in, 2);
  permu = (FT == 2) ? read_at_least(in, "the number of permutations", 1)
                    : in.read_int("the number of permutations (an integer)");
  skipline(in, 2);
  source.nindiv = read_at_least(in, "the number of member lines", 3);
  skipline(in, 3);
  block = read_at_least(in, "the markers per block", 1);
  skipline(in, 2);
  INDM = in.read_int("the merging switch (an integer)");
  if (INDM == 1) {
    skipline(in, 2);
    alpha = in.read_double("the rare-haplotype frequency cut-off (a number)");
  }
  return source;
}

Sample read_data() {
  const PedigreeSource source = read_parameters();
  return read_pedigree(source);
}

}  // namespace qt
