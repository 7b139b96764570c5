/*
 * Checks argv against a table of option rows, keeps what was given as name and value strings, and
 * builds the usage and help texts from the same table. parse() has to run before the getters,
 * which all look names up in the pairs it stored. A number's form and range are checked only when
 * whole() or real() asks for it, so a malformed value passes parse(). Bad input leaves as
 * UsageError, and usage_exit() prints such a message with the usage text.
 */
#include "support/options.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "support/message.h"
#include "support/streams.h"
#include "support/text_format.h"

namespace qt {
namespace {

constexpr int kHelpColumn = 30;  // where the help texts of the options start
constexpr int kWidth = 100;      // help lines are wrapped before this column

// Appends text from the current column on, wrapped at blanks before kWidth;
// continuation lines start at `indent`.
void append_wrapped(std::string& out, const std::string& text, int column, int indent) {
  std::size_t at = 0;
  bool first = true;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::size_t length = end - at;
    // The 1 is the blank before the word: from column 95 a word of 4 letters still fits, as 95 + 1
    // + 4 is 100, and one of 5 moves to the next line. The first word stays where the caller put
    // the column, however long it is.
    if (!first && column + 1 + static_cast<int>(length) > kWidth) {
      out += '\n';
      out.append(static_cast<std::size_t>(indent), ' ');
      column = indent;
    } else if (!first) {
      out += ' ';
      ++column;
    }
    out.append(text, at, length);
    column += static_cast<int>(length);
    first = false;
    // Steps over the blank; after the last word this is past size(), which ends the loop.
    at = end + 1;
  }
  out += '\n';
}

std::string dashed(const std::string& name) { return "--" + name; }


// "a whole number from 1 to 9", "... of at least 1", "... of at most 9".
std::string within(const char* kind, bool low, const std::string& lowest, bool high, const std::string& highest) {
  std::string what = kind;
  if (low && high) what += " from " + lowest + " to " + highest;
  else if (low) what += " of at least " + lowest;
  else if (high) what += " of at most " + highest;
  return what;
}

}  // namespace

// The rows are copied so that two more can be appended, but their names and help texts remain
// pointers and must outlive this object.
Options::Options(ProgramText program, std::span<const OptionRow> rows)
    : program_(program), rows_(rows.begin(), rows.end()) {
  rows_.push_back({"help", nullptr, "show this help and exit", {}, 'h'});
  rows_.push_back({"version", nullptr, "show the version and exit", {}, 0});
}

const OptionRow* Options::find(const std::string& name) const {
  for (const OptionRow& row : rows_)
    if (name == row.name) return &row;
  return nullptr;
}

bool Options::parse(int argc, char** argv, int first) {
  given_.clear();
  operands_.clear();
  bool options_end = false;
  for (int k = first; k < argc; ++k) {
    const std::string a = argv[k];
    // A lone "-" is too short to be an option and counts as an operand, as does everything after
    // "--".
    const bool is_option = !options_end && a.size() > 1 && a[0] == '-';
    if (!is_option) {
      if (static_cast<int>(operands_.size()) >= program_.max_operands)
        throw UsageError("unexpected argument " + quoted(a));
      operands_.push_back(a);
      continue;
    }
    if (a == "--") {
      options_end = true;
      continue;
    }
    std::string name, value;
    bool inline_value = false;
    const OptionRow* row = nullptr;
    // A letter must stand alone, so "-ofile" is unknown. The row's full name replaces the letter,
    // which makes "-h --help" a repeated option.
    if (a[1] != '-') {
      if (a.size() == 2)
        for (const OptionRow& r : rows_)
          if (r.letter == a[1]) row = &r;
      if (row == nullptr) throw UsageError("unknown option " + a);
      name = row->name;
    } else {
      name = a.substr(2);
      // Only the first '=' splits: "--a=b=c" gives name "a" and value "b=c". The value is copied
      // out before the name is cut, and "--a=" counts as an inline value that is empty.
      if (const std::size_t eq = name.find('='); eq != std::string::npos) {
        value = name.substr(eq + 1);
        name.resize(eq);
        inline_value = true;
      }
      row = find(name);
      if (row == nullptr) throw UsageError("unknown option " + dashed(name));
    }
    if (row->arg == nullptr) {
      if (inline_value) throw UsageError(dashed(name) + " takes no value");
    } else if (!inline_value) {
      if (k + 1 >= argc) throw UsageError(dashed(name) + " needs a value (" + row->arg + ")");
      // The next argument is taken whatever it looks like, so a negative number such as "-5" can
      // be a value.
      value = argv[++k];
    }
    if (given(name)) throw UsageError(dashed(name) + " given twice");
    given_.emplace_back(name, value);
  }
  // Answered only after the whole line has parsed, so a bad argument anywhere is reported instead.
  // Help wins when both are given.
  if (given("help") || given("version")) {
    if (given("help"))
      std::fputs(help().c_str(), stdout);
    else
      std::printf("%s %s\n", program_.name, QTSHARE_VERSION);
    // The caller ends with status 0; text that never arrived is a failure.
    if (!flush_standard_output(program_.name)) std::exit(1);
    return false;
  }
  return true;
}

// The pointer leads into given_ and holds until the next parse(). A switch is stored with an empty
// value, so presence is told by the pointer and not by the text.
const std::string* Options::value(const std::string& name) const {
  for (const auto& [n, v] : given_)
    if (n == name) return &v;
  return nullptr;
}

bool Options::given(const std::string& name) const { return value(name) != nullptr; }

std::string Options::text(const std::string& name, const std::string& fallback) const {
  const std::string* v = value(name);
  return v ? *v : fallback;
}

long Options::whole(const std::string& name, long lowest, long highest, long fallback) const {
  const std::string* v = value(name);
  if (v == nullptr) return fallback;
  long n = 0;
  const char* end = v->data() + v->size();
  const auto [ptr, ec] = std::from_chars(v->data(), end, n);
  // Requiring ptr == end refuses trailing characters, as in "12x"; a number too large for long
  // fails through ec.
  if (ec == std::errc() && ptr == end && !v->empty() && n >= lowest && n <= highest) return n;
  throw UsageError(dashed(name) + ": expected " +
                   within("a whole number", lowest > -kWholeMax, std::to_string(lowest), highest < kWholeMax,
                          std::to_string(highest)) +
                   ", found " + quoted(*v));
}

double Options::real(const std::string& name, double lowest, double highest, double fallback) const {
  const std::string* v = value(name);
  if (v == nullptr) return fallback;
  char* end = nullptr;
  const double x = v->empty() ? 0 : std::strtod(v->c_str(), &end);
  // The empty test comes first because end is still null for an empty value. isfinite refuses
  // "inf", "nan" and numbers that overflow.
  if (!v->empty() && *end == '\0' && std::isfinite(x) && x >= lowest && x <= highest) return x;
  throw UsageError(dashed(name) + ": expected " +
                   within("a number", lowest > -kRealMax, number_text(lowest), highest < kRealMax, number_text(highest)) +
                   ", found " + quoted(*v));
}

std::string Options::usage() const {
  std::string u = "Usage: ";
  for (const char* c = program_.usage; *c; ++c) {
    u += *c;
    // Seven blanks match the width of "Usage: ", so further synopsis lines align; a final newline
    // gets none.
    if (*c == '\n' && c[1] != '\0') u += "       ";
  }
  if (u.back() != '\n') u += '\n';
  u += "Run '" + std::string(program_.name) + (*program_.command ? " " : "") + program_.command +
       " --help' for the options.\n";
  return u;
}

std::string Options::help() const {
  std::string h = usage();
  // Relies on the wording of the last line in usage(): without a match rfind gives npos, and
  // resize would throw.
  h.resize(h.rfind("Run '"));  // --help needs no pointer to itself
  if (*program_.about != '\0') {
    h += '\n';
    h += program_.about;
    if (h.back() != '\n') h += '\n';
  }
  h += "\nOptions (defaults in brackets):\n";
  for (const OptionRow& row : rows_) {
    std::string left = "  ";
    if (row.letter != 0) left += std::string("-") + row.letter + ", ";
    left += dashed(row.name);
    if (row.arg != nullptr) left += std::string(" ") + row.arg;
    // Pads to 29 so that the blank added next brings the text to column 30. A longer left part,
    // say 35 characters, pushes its text to column 36, while continuation lines still start at 30.
    if (static_cast<int>(left.size()) < kHelpColumn - 1) left.resize(kHelpColumn - 1, ' ');
    left += ' ';
    h += left;
    std::string text = row.help;
    if (!row.fallback.empty()) text += " [" + row.fallback + "]";
    append_wrapped(h, text, static_cast<int>(left.size()), kHelpColumn);
  }
  return h;
}

int usage_exit(const Options& options, const std::string& message) {
  print_error(options.program(), message);
  std::fputs(options.usage().c_str(), stderr);
  return 2;
}

}  // namespace qt
