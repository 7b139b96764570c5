// The parameters file, the one home of its format: its reader, which gives
// the values or the first fault as a value and never ends the process, and
// its writer.  Every value comes after a fixed number of label lines and is
// read as whitespace-separated fields, so values may share or span lines.
// qtshare turns a fault into its stop (read_parameters, input.h); collect
// and qtshare-plot tell it in their own words.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qt {

// The values of a parameters file, in the order they are read.
struct ParametersValues {
  int FT = 0;  // analysis type: 2 = the association test, 1 = estimation only
  std::string pedigree_file, output;
  long output_line = 0;  // the line of the output name, for what a caller finds wrong with it
  int Indicator = 0;
  std::vector<double> positions;  // bp, one per marker, in map order
  std::vector<int> alleles;       // the allele count of each marker, at least 1
  int permu = 0;
  int nindiv = 0;  // member lines in the pedigree data file, at least 3
  int block = 0;
  int INDM = 0;        // 1 = merge rare haplotypes
  double alpha = 0.0;  // the rare-haplotype cut-off, read only when INDM is 1
  int nmarker() const { return static_cast<int>(positions.size()); }
};

// Which value a fault is in.
enum class ParametersValue {
  analysis_type,
  pedigree_file,
  output_file,
  indicator,
  markers,
  position,      // of `marker`
  allele_count,  // of `marker`
  permutations,
  members,
  block,
  merging,
  cut_off,
};

// The first thing in a parameters file that is not what the format allows.
struct ParametersFault {
  enum class Kind {
    bad_value,         // missing, not of its kind (an integer, a number), or below `lowest`
    out_of_map_order,  // the position of `marker` is before that of the marker before it
    one_position,      // with the test, all `marker` markers are at one position
  };
  Kind kind = Kind::bad_value;
  ParametersValue value = ParametersValue::analysis_type;
  int marker = 0;  // from 1; for one_position, the number of markers
  long line = 1;   // of the field found, or past the last line end at the end of the file
  std::string field;    // the field found (bad_value)
  bool at_end = false;  // bad_value: the file ended before the value
  std::optional<int> lowest;           // bad_value: the least value of an integer that has one
  double position = 0, previous = 0;  // out_of_map_order: the two positions; one_position: the position
};

struct ParametersRead {
  std::optional<ParametersValues> values;  // when the text is a whole parameters file
  ParametersFault fault;                   // else its first fault, in reading order
};

// Reads the text of a parameters file.
ParametersRead parse_parameters(std::string_view text);

// What a parameters file says, for the programs that write one
// (qtshare-import, qtshare-simulate): the values in the order
// parse_parameters reads them, each after its label line.
struct ParametersFile {
  std::string title;  // the first line, naming the program that wrote it
  int FT = 2;
  std::string pedigree_file, output;
  int Indicator = 0;
  std::vector<std::string> positions, alleles;  // per marker: bp, allele count
  int permu = 0;
  long nindiv = 0, families = 0;
  int block = 0;
  bool merge = false;
  std::string alpha;  // the cut-off as written, when merge
};

// The text of that parameters file: the one writer of the format.
std::string parameters_text(const ParametersFile& f);

}  // namespace qt
