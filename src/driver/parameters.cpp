// The parameters file: every value comes after a fixed number of label lines,
// read as whitespace-separated fields, so values may share or span lines.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/input.h"
#include "support/fail.h"
#include "support/frozen_messages.h"
#include "support/streams.h"
#include "support/message.h"
#include "support/regular_file.h"
#include "support/text_format.h"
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

// The positions are gathered before a table of nmarker entries is made, so
// that a marker count that the values do not bear out (a shifted label line)
// is refused when the values run out, not after a huge allocation.
std::vector<double> read_positions(TextIn& in, int nmarker) {
  std::vector<double> bp_of;
  double previous = 0;
  for (int m = 1; m <= nmarker; ++m) {
    const double bp = in.read_double("the position of marker " + std::to_string(m) + " (a number)");
    if (m > 1 && bp < previous)
      fail_at(in.name(), in.line(),
              "the position of marker " + std::to_string(m) + " at or after the position of marker " +
                  std::to_string(m - 1) + " (markers in map order)",
              std::to_string(bp) + " after " + std::to_string(previous));
    previous = bp;
    bp_of.push_back(bp);
  }
  return bp_of;
}

// An output file must not be one of the run's inputs, nor the merged table
// that a merging run writes beside it, nor the run log: the results would
// overwrite it, or it them.  Nor may it be a folder: the run would learn it
// only when it writes the table, after the estimation.
void refuse_output_over_input(const std::string& file, long line, const std::string& data, const RunParameters& p) {
  const std::string& output = p.output;
  namespace fs = std::filesystem;
  auto same = [](const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::path(a).lexically_normal() == fs::path(b).lexically_normal()) return true;
    return fs::equivalent(a, b, ec) && !ec;
  };
  std::string what;
  if (same(output, data))
    what = "the pedigree data file";
  else if (same(output, file))
    what = "the parameters file";
  else if (p.INDM == 1 && same(output, "mergerare.txt"))
    what = "the merged table that merging writes";
  else if (same(output, "qtshare.log"))
    what = "the run log that --two-sided and --adaptive write";
  else if (same(output, ".qtshare.record"))
    what = "the record that every run writes of its results";
  if (!what.empty())
    fail_at(file, line, "an output file name that names none of the run's inputs and not mergerare.txt",
            "\"" + output + "\", " + what);
  if (irregular_kind(output) == "a directory")
    fail_at(file, line, "an output file name, not a folder's", qt::quoted(output) + ", a directory");
}

}  // namespace

PedigreeSource read_parameters(RunParameters& p, const std::string& file) {
  require_regular_file(file);
  TextIn in(file);
  if (!in.is_open()) {
    print_message(frozen::cannot_open("parameters"));
    end_run(1);
  }
  PedigreeSource source;
  skipline(in, 2);
  p.FT = in.read_int("the analysis type (an integer)");
  skipline(in, 2);
  source.name = in.read_word("the pedigree data file name");
  p.pedigree_file = source.name;
  p.output = in.read_word("the output file name");
  const long output_line = in.line();
  skipline(in, 2);
  p.Indicator = in.read_int("the trait indicator (an integer)");
  skipline(in, 2);
  p.nmarker = read_at_least(in, "the number of markers", 1);
  skipline(in, 2);
  const std::vector<double> bp_of = read_positions(in, p.nmarker);
  // Markers all at one position share no length at all: every statistic
  // would be 0 and every p-value 0.5, whatever the data.
  if (p.FT == 2 && p.nmarker >= 2 && bp_of.front() == bp_of.back()) {
    const std::string at = number_text(bp_of.front());
    fail_at(in.name(), in.line(),
            "marker positions that increase somewhere (the test measures shared lengths between them)",
            "all " + std::to_string(p.nmarker) + " markers at position " + at);
  }
  skipline(in, 2);
  std::vector<int> alleles_of;
  for (int m = 1; m <= p.nmarker; ++m)
    alleles_of.push_back(read_at_least(in, "the allele count of marker " + std::to_string(m), 1));
  p.numall = ivector(1, p.nmarker);
  p.mdist = dvector(1, p.nmarker);
  for (int m = 1; m <= p.nmarker; ++m) {
    p.numall[m] = alleles_of[m - 1];
    p.mdist[m] = bp_of[m - 1] / 100000;
  }
  skipline(in, 2);
  p.permu = (p.FT == 2) ? read_at_least(in, "the number of permutations", 1)
                        : in.read_int("the number of permutations (an integer)");
  skipline(in, 2);
  source.nindiv = read_at_least(in, "the number of member lines", 3);
  skipline(in, 3);
  p.block = read_at_least(in, "the markers per block", 1);
  skipline(in, 2);
  p.INDM = in.read_int("the merging switch (an integer)");
  if (p.INDM == 1) {
    skipline(in, 2);
    p.alpha = in.read_double("the rare-haplotype frequency cut-off (a number)");
  }
  refuse_output_over_input(file, output_line, source.name, p);
  return source;
}

namespace {

// One label line, then the value line.
void entry(std::string& t, const std::string& label, const std::string& value) {
  t += label;
  t += '\n';
  t += value;
  t += '\n';
}

std::string joined(const std::vector<std::string>& values) {
  std::string line;
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (k > 0) line += ' ';
    line += values[k];
  }
  return line;
}

}  // namespace

std::string parameters_text(const ParametersFile& f) {
  std::string t = f.title + "\n";
  entry(t, "Analysis type (2 = association test, 1 = estimation only):", std::to_string(f.FT));
  entry(t, "Pedigree data file and output file:", f.pedigree_file + ' ' + f.output);
  entry(t, "Indicator (0 = centre the trait on its mean):", std::to_string(f.Indicator));
  entry(t, "Number of markers:", std::to_string(f.positions.size()));
  entry(t, "Marker positions (bp), 1 per marker:", joined(f.positions));
  entry(t, "Number of alleles at each marker:", joined(f.alleles));
  entry(t, "Number of permutations:", std::to_string(f.permu));
  entry(t, "Number of individuals in the pedigree file (" + std::to_string(f.families) + " families):",
        std::to_string(f.nindiv));
  t += "Haplotype estimation\n";
  entry(t, "Markers per block (2 to 6 is typical):", std::to_string(f.block));
  entry(t, "Merge rare haplotypes (1 = yes):", f.merge ? "1" : "0");
  if (f.merge) entry(t, "Rare haplotype frequency cut-off:", f.alpha);
  return t;
}

Sample read_input(RunParameters& p) {
  const PedigreeSource source = read_parameters(p);
  require_regular_file(source.name);
  return read_pedigree(source, p);
}

}  // namespace qt
