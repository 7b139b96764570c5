// The run's reading of its parameters file: the format's reader
// (parameters_file.h) gives the values or the first fault, which ends the run
// here in qtshare's words.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/input.h"
#include "driver/parameters_file.h"
#include "support/fail.h"
#include "support/frozen_messages.h"
#include "support/streams.h"
#include "support/message.h"
#include "support/regular_file.h"
#include "support/text_format.h"

namespace qt {
namespace {

// What the value should have been, as qtshare says it.
std::string expected_value(const ParametersFault& f) {
  using V = ParametersValue;
  const std::string m = std::to_string(f.marker);
  const std::string at_least = f.lowest ? " (an integer of at least " + std::to_string(*f.lowest) + ")" : " (an integer)";
  switch (f.value) {
    case V::analysis_type: return "the analysis type (an integer)";
    case V::pedigree_file: return "the pedigree data file name";
    case V::output_file: return "the output file name";
    case V::indicator: return "the trait indicator (an integer)";
    case V::markers: return "the number of markers" + at_least;
    case V::position: return "the position of marker " + m + " (a number)";
    case V::allele_count: return "the allele count of marker " + m + at_least;
    case V::permutations: return "the number of permutations" + at_least;
    case V::members: return "the number of member lines" + at_least;
    case V::block: return "the markers per block" + at_least;
    case V::merging: return "the merging switch (an integer)";
    case V::cut_off: return "the rare-haplotype frequency cut-off (a number)";
  }
  return {};
}

[[noreturn]] void fail_parameters(const std::string& file, const ParametersFault& f) {
  using Kind = ParametersFault::Kind;
  switch (f.kind) {
    case Kind::out_of_map_order:
      fail_at(file, f.line,
              "the position of marker " + std::to_string(f.marker) + " at or after the position of marker " +
                  std::to_string(f.marker - 1) + " (markers in map order)",
              std::to_string(f.position) + " after " + std::to_string(f.previous));
    case Kind::one_position:
      fail_at(file, f.line,
              "marker positions that increase somewhere (the test measures shared lengths between them)",
              "all " + std::to_string(f.marker) + " markers at position " + number_text(f.position));
    case Kind::bad_value: break;
  }
  fail_at(file, f.line, expected_value(f), describe_field(f.field, f.at_end));
}

// The file's bytes; false when it cannot be opened.  A read error ends the
// text there, as the end of the file does.
bool read_text(const std::string& file, std::string& text) {
  std::FILE* f = std::fopen(file.c_str(), "r");
  if (f == nullptr) return false;
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
  std::fclose(f);
  return true;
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
  std::string text;
  if (!read_text(file, text)) {
    print_message(frozen::cannot_open("parameters"));
    end_run(1);
  }
  const ParametersRead read = parse_parameters(text);
  if (!read.values) fail_parameters(file, read.fault);
  const ParametersValues& v = *read.values;
  PedigreeSource source;
  source.name = v.pedigree_file;
  source.nindiv = v.nindiv;
  p.FT = v.FT;
  p.pedigree_file = v.pedigree_file;
  p.output = v.output;
  p.Indicator = v.Indicator;
  p.nmarker = v.nmarker();
  p.numall = ivector(1, p.nmarker);
  p.mdist = dvector(1, p.nmarker);
  for (int m = 1; m <= p.nmarker; ++m) {
    p.numall[m] = v.alleles[m - 1];
    p.mdist[m] = v.positions[m - 1] / 100000;
  }
  p.permu = v.permu;
  p.block = v.block;
  p.INDM = v.INDM;
  if (p.INDM == 1) p.alpha = v.alpha;
  refuse_output_over_input(file, v.output_line, source.name, p);
  return source;
}

Sample read_input(RunParameters& p) {
  const PedigreeSource source = read_parameters(p);
  require_regular_file(source.name);
  return read_pedigree(source, p);
}

}  // namespace qt
