#include "driver/parameters_file.h"

#include <cctype>

#include "support/textin.h"

namespace qt {
namespace {

// The text as whitespace-separated fields, counting line ends; a fault is
// the read's outcome, kept in `fault`, and every read after one is refused.
class Fields {
 public:
  explicit Fields(std::string_view text) : t_(text) {}

  // Skips up to and including the n-th next line end (all there are, when
  // the text ends first).
  void skip_lines(int n) {
    while (n > 0 && p_ < t_.size())
      if (t_[p_++] == '\n') ++line_, --n;
  }

  // The next field; false at the end of the text.  line() is then the
  // field's line.
  bool next(std::string& field) {
    while (p_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[p_])))
      if (t_[p_++] == '\n') ++line_;
    const std::size_t start = p_;
    while (p_ < t_.size() && !std::isspace(static_cast<unsigned char>(t_[p_]))) ++p_;
    field.assign(t_.substr(start, p_ - start));
    return p_ > start;
  }

  long line() const { return line_; }

 private:
  std::string_view t_;
  std::size_t p_ = 0;
  long line_ = 1;
};

class Reader {
 public:
  explicit Reader(std::string_view text) : in_(text) {}
  ParametersFault fault;
  bool failed = false;

  void skip_lines(int n) { in_.skip_lines(n); }
  long line() const { return in_.line(); }

  // An integer, of at least `lowest` when given.
  int integer(ParametersValue value, std::optional<int> lowest = std::nullopt, int marker = 0) {
    std::string field;
    const bool got = !failed && in_.next(field);
    int v = 0;
    if (!failed && (!got || !parse_int(field, v) || (lowest && v < *lowest))) bad(value, field, !got, lowest, marker);
    return v;
  }
  // A finite number.
  double number(ParametersValue value, int marker = 0) {
    std::string field;
    const bool got = !failed && in_.next(field);
    double v = 0;
    if (!failed && (!got || !parse_double(field, v))) bad(value, field, !got, std::nullopt, marker);
    return v;
  }
  std::string word(ParametersValue value) {
    std::string field;
    if (!failed && !in_.next(field)) bad(value, field, true, std::nullopt, 0);
    return field;
  }
  void refuse(ParametersFault f) {
    if (failed) return;
    f.line = in_.line();
    fault = std::move(f);
    failed = true;
  }

 private:
  void bad(ParametersValue value, const std::string& field, bool at_end, std::optional<int> lowest, int marker) {
    ParametersFault f;
    f.value = value;
    f.marker = marker;
    f.field = field;
    f.at_end = at_end;
    f.lowest = lowest;
    refuse(std::move(f));
  }
  Fields in_;
};

}  // namespace

ParametersRead parse_parameters(std::string_view text) {
  using V = ParametersValue;
  using Kind = ParametersFault::Kind;
  Reader in(text);
  ParametersValues v;
  in.skip_lines(2);
  v.FT = in.integer(V::analysis_type);
  in.skip_lines(2);
  v.pedigree_file = in.word(V::pedigree_file);
  v.output = in.word(V::output_file);
  v.output_line = in.line();
  in.skip_lines(2);
  v.Indicator = in.integer(V::indicator);
  in.skip_lines(2);
  const int nmarker = in.integer(V::markers, 1);
  in.skip_lines(2);
  // The positions are gathered one by one, so that a marker count that the
  // values do not bear out (a shifted label line) is refused when the values
  // run out, not after a huge allocation.
  for (int m = 1; m <= nmarker && !in.failed; ++m) {
    const double bp = in.number(V::position, m);
    if (!in.failed && m > 1 && bp < v.positions.back()) {
      ParametersFault f;
      f.kind = Kind::out_of_map_order;
      f.value = V::position;
      f.marker = m;
      f.position = bp;
      f.previous = v.positions.back();
      in.refuse(f);
    }
    v.positions.push_back(bp);
  }
  // Markers all at one position share no length at all: every statistic
  // would be 0 and every p-value 0.5, whatever the data.
  if (!in.failed && v.FT == 2 && nmarker >= 2 && v.positions.front() == v.positions.back()) {
    ParametersFault f;
    f.kind = Kind::one_position;
    f.value = V::position;
    f.marker = nmarker;
    f.position = v.positions.front();
    in.refuse(f);
  }
  in.skip_lines(2);
  for (int m = 1; m <= nmarker && !in.failed; ++m) v.alleles.push_back(in.integer(V::allele_count, 1, m));
  in.skip_lines(2);
  v.permu = v.FT == 2 ? in.integer(V::permutations, 1) : in.integer(V::permutations);
  in.skip_lines(2);
  v.nindiv = in.integer(V::members, 3);
  in.skip_lines(3);
  v.block = in.integer(V::block, 1);
  in.skip_lines(2);
  v.INDM = in.integer(V::merging);
  if (!in.failed && v.INDM == 1) {
    in.skip_lines(2);
    v.alpha = in.number(V::cut_off);
  }
  ParametersRead read;
  if (in.failed)
    read.fault = in.fault;
  else
    read.values = std::move(v);
  return read;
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

}  // namespace qt
