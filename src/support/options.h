// The command line of every program: one declarative table of options, each
// with its value's placeholder, its help text and the default shown by
// --help.  Parses `--name VALUE`, `--name=VALUE` and switches; --help and
// --version are answered by every program in one layout.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qt {

// A bad command line: reported as "PROGRAM: MESSAGE", then the usage, exit 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The widest bounds of the getters: any int, any finite real.  Bounds at or
// beyond these go unsaid in a getter's message.
inline constexpr long kWholeMax = 2147483647L;
inline constexpr double kRealMax = 1.7976931348623157e308;

struct OptionRow {
  const char* name;           // without the leading "--"
  const char* arg;            // placeholder of the value; nullptr for a switch
  const char* help;
  std::string fallback = {};  // the default shown by --help; empty for none
  char letter = 0;            // a one-letter alias ("-o"), or 0
};

struct ProgramText {
  const char* name;      // "qtshare-plot"
  const char* usage;     // the synopsis after "Usage: "; further lines start with the program name
  const char* about;     // paragraphs shown by --help between the usage and the options; may be ""
  int max_operands = 0;  // arguments that are not options, accepted after or among them
  const char* command = "";  // a subcommand ("collect"), named in the pointer to its --help
};

class Options {
 public:
  Options(ProgramText program, std::span<const OptionRow> rows);

  // Parses argv[first..argc-1].  Throws UsageError on an unknown option, a
  // missing or unwanted value, an option given twice or an unexpected
  // argument.  Returns false when --help or --version was answered on
  // standard output (the caller then exits with status 0).
  bool parse(int argc, char** argv, int first = 1);

  bool given(const std::string& name) const;
  bool flag(const std::string& name) const { return given(name); }
  // The value as given, or fallback when the option is absent.
  std::string text(const std::string& name, const std::string& fallback = {}) const;
  // A whole number from lowest to highest; the fallback when absent.
  // Throws "--NAME: expected a whole number ..., found "VALUE"".
  long whole(const std::string& name, long lowest, long highest, long fallback) const;
  // A finite real from lowest to highest; the fallback when absent.
  double real(const std::string& name, double lowest, double highest, double fallback) const;
  // The options in the order given (name and value), for settings that apply in order.
  const std::vector<std::pair<std::string, std::string>>& in_order() const { return given_; }
  const std::vector<std::string>& operands() const { return operands_; }

  const char* program() const { return program_.name; }
  std::string usage() const;  // "Usage: ..." lines and a pointer to --help
  std::string help() const;   // the full text of --help

 private:
  const OptionRow* find(const std::string& name) const;
  const std::string* value(const std::string& name) const;

  ProgramText program_;
  std::vector<OptionRow> rows_;
  std::vector<std::pair<std::string, std::string>> given_;
  std::vector<std::string> operands_;
};

// Prints "PROGRAM: MESSAGE" and the usage on standard error; returns 2, the
// exit status of a bad command line.
int usage_exit(const Options& options, const std::string& message);

}  // namespace qt
