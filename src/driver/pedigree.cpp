// The pedigree data file: a header line, then one member line per family
// member: family number, three unused integers, the trait, and two alleles
// per marker.  A family is a run of lines with the same number: father,
// mother, then its offspring in file order.
//
// The file is read once: every member line is checked and its alleles kept
// in a compact buffer until the families, and so the shape of the genotype
// tables, are known; then the tables are filled from the buffer.
#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "driver/input.h"
#include "support/fail.h"
#include "support/frozen_messages.h"
#include "support/streams.h"
#include "support/message.h"
#include "support/run_parameters.h"
#include "support/textin.h"

namespace qt {
namespace {

// The characters isspace() takes for white space in the "C" locale.
bool white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Splits a line into its whitespace-separated fields.
void split_fields(const std::string& text, std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && white(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !white(text[i])) ++i;
    if (i > start) fields.emplace_back(text.data() + start, i - start);
  }
}

// parse_int for an allele field, with the usual one-digit alleles and -1
// read on the spot.
bool allele(std::string_view field, int& value) {
  if (field.size() == 1 && field[0] >= '0' && field[0] <= '9') {
    value = field[0] - '0';
    return true;
  }
  if (field.size() == 2 && field[0] == '-' && field[1] == '1') {
    value = -1;
    return true;
  }
  return parse_int(field, value);
}

// One member line: its family number, trait and alleles (2 per marker).
struct Member {
  int family = 0;
  double trait = 0;
  std::vector<int> alleles;
  long line = 0;
};

class MemberReader {
 public:
  MemberReader(TextIn& in, int nindiv, const RunParameters& p)
      : in_(in), nindiv_(nindiv), nmarker_(p.nmarker), numall_(p.numall) {}

  // Reads member line r (1..nindiv), checking every field; blank lines are
  // passed over.
  void read(int r, Member& m) {
    do {
      m.line = in_.line();
      if (!in_.read_line(text_))
        fail_at(in_.name(), m.line,
                std::to_string(nindiv_) + " member lines (the count given in parameters)",
                "only " + std::to_string(r - 1));
      if (read_plain(m)) return;
      split_fields(text_, fields_);
    } while (fields_.empty());
    const std::size_t want = 5 + 2 * static_cast<std::size_t>(nmarker_);
    if (fields_.size() != want)
      fail_at(in_.name(), m.line,
              std::to_string(want) + " fields (5 + 2 per marker for " + std::to_string(nmarker_) +
                  " markers)",
              std::to_string(fields_.size()));
    m.family = field_int(0, m.line);
    for (int f = 1; f <= 3; ++f) field_int(f, m.line);
    if (!parse_double(fields_[4], m.trait))
      fail_at(in_.name(), m.line, "the trait value (a finite number)", describe_field(std::string(fields_[4]), false));
    m.alleles.resize(2 * static_cast<std::size_t>(nmarker_));
    int a = 0;
    for (int k = 1; k <= nmarker_; ++k) {
      for (int s = 0; s < 2; ++s) {
        const std::size_t f = 5 + 2 * static_cast<std::size_t>(k - 1) + s;
        if (!allele(fields_[f], a) || a < -1 || a >= numall_[k]) fail_allele(k, f, m.line);
        m.alleles[f - 5] = a;
      }
    }
  }

 private:
  // The usual line in one pass: five leading fields, then exactly 2 nmarker
  // alleles each of one digit or -1, and within their markers' ranges.  Any
  // other line (blank, a field too many or too few, a longer or malformed
  // allele, an allele out of range) is left to the field-by-field reading
  // below, which words what is wrong; a line both read the same way.
  bool read_plain(Member& m) {
    const char* p = text_.data();
    const char* const end = p + text_.size();
    std::string_view lead[5];
    for (std::string_view& field : lead) {
      while (p < end && white(*p)) ++p;
      const char* const start = p;
      while (p < end && !white(*p)) ++p;
      if (p == start) return false;
      field = std::string_view(start, static_cast<std::size_t>(p - start));
    }
    int ints[4];
    for (int f = 0; f < 4; ++f)
      if (!parse_int(lead[f], ints[f])) return false;
    double trait = 0;
    if (!parse_double(lead[4], trait)) return false;
    m.alleles.resize(2 * static_cast<std::size_t>(nmarker_));
    int* out = m.alleles.data();
    // The string's terminating '\0' at `end` is neither white, a digit nor
    // '-': each test below stops there as a bound check would, so the
    // alleles are read without one.  ('\0' within the line stays what it
    // is, a character of a field.)
    for (int k = 1; k <= nmarker_; ++k) {
      for (int s = 0; s < 2; ++s) {
        // A field starts after at least one white character.
        if (!white(*p)) return false;
        do ++p;
        while (white(*p));
        int a = 0;
        if (*p >= '0' && *p <= '9') {
          a = *p++ - '0';
        } else if (p[0] == '-' && p[1] == '1') {  // p[0] is '-', so p[1] is at most `end`
          a = -1, p += 2;
        } else {
          return false;
        }
        if (!white(*p) && p != end) return false;  // a longer field
        if (a >= numall_[k]) return false;
        *out++ = a;
      }
    }
    while (white(*p)) ++p;
    if (p != end) return false;
    m.family = ints[0];
    m.trait = trait;
    return true;
  }

  // Field f (0: the family number, 1-3: the unused integers) as an
  // integer; what it should have been is worded only when it is not one.
  int field_int(std::size_t f, long line) {
    int v = 0;
    if (!parse_int(fields_[f], v))
      fail_at(in_.name(), line, f == 0 ? std::string("the family number (an integer)")
                                       : "an integer in field " + std::to_string(f + 1),
              describe_field(std::string(fields_[f]), false));
    return v;
  }

  [[noreturn]] void fail_allele(int k, std::size_t f, long line) {
    fail_at(in_.name(), line,
            "an allele of marker " + std::to_string(k) + " from -1 to " + std::to_string(numall_[k] - 1),
            describe_field(std::string(fields_[f]), false));
  }

  TextIn& in_;
  int nindiv_;
  int nmarker_;
  CIRow numall_;
  std::string text_;  // the current line; fields_ point into it
  std::vector<std::string_view> fields_;
};

// A family of `lines` member lines (1 or 2) cannot be analysed.
[[noreturn]] void fail_family(TextIn& in, std::size_t ordinal, int number, int lines) {
  const std::string what = lines == 1 ? "a single member line" : "no offspring";
  fail(in.name() + ": family " + std::to_string(ordinal) + " (number " + std::to_string(number) +
       " in the file) has " + what + "; expected a father, a mother and at least one offspring");
}

// Every member line in file order: traits and alleles (2 per marker, as
// codes of type A), and the family sizes (member lines per family).  A new
// family starts on the first line and wherever the number changes.
template <class A>
struct MemberLines {
  std::vector<int> sizes;
  std::vector<double> trait;
  std::vector<A> alleles;  // line r's at (r - 1) * 2 * nmarker
};

template <class A>
MemberLines<A> read_members(TextIn& in, int nindiv, const RunParameters& p) {
  const int nmarker = p.nmarker;
  MemberReader reader(in, nindiv, p);
  Member m;
  MemberLines<A> lines;
  // Room for the lines the file can hold (each of its 5 + 2 nmarker fields
  // takes a byte and a separator), not for a count that it does not bear out.
  std::error_code unknown;
  const std::uintmax_t bytes = std::filesystem::file_size(in.name(), unknown);
  const std::size_t fit = unknown ? 0 : static_cast<std::size_t>(bytes / (2 * (5 + 2 * static_cast<std::uintmax_t>(nmarker))) + 1);
  const std::size_t room = std::min(static_cast<std::size_t>(nindiv), fit);
  lines.trait.reserve(room);
  lines.alleles.reserve(room * 2 * static_cast<std::size_t>(nmarker));
  int previous = 0;
  for (int r = 1; r <= nindiv; ++r) {
    reader.read(r, m);
    if (r == 1 || m.family != previous) {
      if (!lines.sizes.empty() && lines.sizes.back() < 3)
        fail_family(in, lines.sizes.size(), previous, lines.sizes.back());
      lines.sizes.push_back(0);
      previous = m.family;
    }
    ++lines.sizes.back();
    lines.trait.push_back(m.trait);
    for (const int a : m.alleles) lines.alleles.push_back(static_cast<A>(a));
  }
  if (lines.sizes.back() < 3) fail_family(in, lines.sizes.size(), previous, lines.sizes.back());
  return lines;
}

template <class A>
void store_genotype(const A* alleles, int nmarker, IRow first, IRow second) {
  for (int k = 1; k <= nmarker; ++k) {
    first[k] = alleles[2 * (k - 1)];
    second[k] = alleles[2 * (k - 1) + 1];
  }
}

template <class A>
Sample read_families(TextIn& in, int nindiv, const RunParameters& p) {
  const int nmarker = p.nmarker;
  const MemberLines<A> lines = read_members<A>(in, nindiv, p);
  IVector offspring = ivector(1, static_cast<std::int64_t>(lines.sizes.size()));
  for (std::size_t i = 1; i <= lines.sizes.size(); ++i) offspring[i] = lines.sizes[i - 1] - 2;
  Sample s = make_sample(offspring, nmarker);
  const std::size_t width = 2 * static_cast<std::size_t>(nmarker);
  std::size_t r = 0;  // member lines stored
  auto line = [&] { return lines.alleles.data() + width * r++; };
  for (int i = 1; i <= s.families; ++i) {
    store_genotype(line(), nmarker, s.father1[i], s.father2[i]);
    store_genotype(line(), nmarker, s.mother1[i], s.mother2[i]);
    for (int k = 1; k <= s.numch[i]; ++k) {
      s.y[i][k] = lines.trait[r];
      store_genotype(line(), nmarker, s.child1[i][k], s.child2[i][k]);
    }
  }
  return s;
}

}  // namespace

Sample read_pedigree(const PedigreeSource& source, const RunParameters& p) {
  TextIn in(source.name);
  if (!in.is_open()) {
    print_message(frozen::cannot_open(printable(source.name)));
    end_run(1);
  }
  skipline(in, 1);
  // Alleles run from -1 to numall - 1: two bytes hold them at up to 32768 alleles a marker.
  int most = 0;
  for (int k = 1; k <= p.nmarker; ++k) most = std::max(most, p.numall[k]);
  if (most <= 32768) return read_families<std::int16_t>(in, source.nindiv, p);
  return read_families<int>(in, source.nindiv, p);
}

// Traits near the largest double can overflow their sum or a centred value,
// and the statistic would then mean nothing: such a run stops, naming the
// trait that overflows.
namespace {

[[noreturn]] void traits_overflow(const Sample& s, int i, int k, double sum) {
  char text[240];
  std::snprintf(text, sizeof text,
                "the offspring traits cannot be centred on their mean in finite arithmetic: trait %.17g of "
                "offspring %d in family %d (the traits sum to %g); rescale the trait",
                s.y[i][k], k, i, sum);
  fail(text);
}

}  // namespace

void centre_traits(Sample& s) {
  double sum = 0, count = 0;
  int big_i = 0, big_k = 0;  // the trait of largest magnitude
  for (int i = 1; i <= s.families; ++i)
    for (int k = 1; k <= s.numch[i]; ++k) {
      sum += s.y[i][k];
      count += 1;
      if (big_i == 0 || std::fabs(s.y[i][k]) > std::fabs(s.y[big_i][big_k])) big_i = i, big_k = k;
    }
  const double mean = sum / count;
  if (big_i > 0 && !std::isfinite(mean)) traits_overflow(s, big_i, big_k, sum);
  for (int i = 1; i <= s.families; ++i)
    for (int k = 1; k <= s.numch[i]; ++k) {
      if (!std::isfinite(s.y[i][k] - mean)) traits_overflow(s, i, k, sum);
      s.y[i][k] -= mean;
    }
}

}  // namespace qt
