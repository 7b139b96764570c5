/*
 * Writes a finished run's settings and counts as tab-separated lines, and reads such a file back.
 * The writer puts its fixed keys first and the caller's extra pairs after them. The reader takes
 * one line at a time, checks the value of each key it knows and stores it in a RunLog. The two
 * functions share the key names only as string literals, so a renamed key has to change in both. A
 * refusal throws, so the caller gets a RunLog only when the whole file has passed.
 */
#include "driver/runlog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "support/fail.h"
#include "support/linereader.h"
#include "support/message.h"
#include "support/staged_output.h"

namespace qt {

namespace {

const char* const kLogName = "qtshare.log";

[[noreturn]] void refuse_line(const std::string& file, long line, const std::string& expected, const std::string& found) {
  throw InputError(expected_at(file, line, expected, found));
}

}  // namespace

void remove_run_log() { std::remove(kLogName); }  // absent is the usual case

void write_run_log(const std::string& command, const PermutationOptions& options, int done, const LogLines& more) {
  const char* name = kLogName;
  std::FILE* f = std::fopen(stage_output(name).c_str(), "w");
  if (f == nullptr) fail(std::string("cannot create ") + name + ": " + std::strerror(errno));
  std::fprintf(f, "version\t%s\n", QTSHARE_VERSION);
  std::fprintf(f, "command\t%s\n", command.c_str());
  std::fprintf(f, "test\t%s\n", options.two_sided ? "two-sided" : "one-sided");
  std::fprintf(f, "adaptive\t%d\n", options.adaptive);
  std::fprintf(f, "permutations\t%d\n", done);
  std::fprintf(f, "permu\t%d\n", options.permu);
  for (const auto& [key, value] : more) std::fprintf(f, "%s\t%s\n", key.c_str(), value.c_str());
  // Flushing first brings a failure on buffered text to light while errno still tells its cause;
  // that errno is saved because fclose can overwrite it.
  const bool written = std::fflush(f) == 0 && !std::ferror(f);
  const int write_error = errno;
  // fclose stands first in the condition so that the file is closed even after a failed write.
  if (std::fclose(f) != 0 || !written)
    fail(std::string("cannot write ") + name + ": " + std::strerror(written ? errno : write_error));
}

RunLog read_run_log(const std::string& file, long permu) {
  LineReader in(file);
  RunLog log;
  std::string text;
  std::vector<std::string> f;
  bool have_test = false, have_done = false;
  std::map<std::string, long> first_line;  // of each key: a key given twice has no one value
  while (in.next_line(text)) {
    split_tabs(text, f);
    if (f.size() != 2) refuse_line(file, in.line(), "a line \"key<TAB>value\"", quoted(text));
    // emplace leaves an existing entry alone, so seen still holds the key's first line. The test
    // runs before the keys are told apart, so an unknown key given twice is refused too.
    if (const auto [seen, fresh] = first_line.emplace(f[0], in.line()); !fresh)
      refuse_line(file, in.line(), "each key once",
                  quoted(f[0]) + " again, first on line " + std::to_string(seen->second));
    long v = 0;
    double x = 0;
    if (f[0] == "test") {
      if (f[1] != "one-sided" && f[1] != "two-sided")
        refuse_line(file, in.line(), "the test \"one-sided\" or \"two-sided\"", quoted(f[1]));
      log.test = f[1];
      have_test = true;
    } else if (f[0] == "permutations") {
      // With permu = 1000, "1000" passes while "0" and "1001" are refused.
      if (!parse_long(f[1], v) || v < 1 || v > permu)
        refuse_line(file, in.line(),
                    "the permutations done, a whole number from 1 to the " + std::to_string(permu) + " asked for",
                    quoted(f[1]));
      log.permutations = v;
      have_done = true;
    } else if (f[0] == "permu") {
      if (!parse_long(f[1], v) || v != permu)
        refuse_line(file, in.line(), "the " + std::to_string(permu) + " permutations that the parameters file asks for",
                    quoted(f[1]) + ": the parameters changed after the run");
    } else if (f[0] == "allele_test" || f[0] == "phase_warning" || f[0] == "x_chromosome") {
      if (f[1] != "0" && f[1] != "1") refuse_line(file, in.line(), "\"" + f[0] + "\" 0 or 1", quoted(f[1]));
      // The two flags read as false when their line is absent; phase_warning stays text, so that
      // empty can still mean not given.
      if (f[0] == "allele_test") log.allele_test = f[1] == "1";
      else if (f[0] == "x_chromosome") log.x_chromosome = f[1] == "1";
      else log.phase_warning = f[1];
    } else if (f[0] == "haplotypes" || f[0] == "founder_chromosomes") {
      // The number is parsed only to check it; the text itself is stored.
      if (!parse_long(f[1], v) || v < 0) refuse_line(file, in.line(), "\"" + f[0] + "\" a whole number", quoted(f[1]));
      (f[0] == "haplotypes" ? log.haplotypes : log.founder_chromosomes) = f[1];
    } else if (f[0] == "phase_confident") {
      // Written as a negated range so that a NaN, which fails both comparisons, is refused as
      // well.
      if (!parse_real(f[1], x) || !(x >= 0 && x <= 1))
        refuse_line(file, in.line(), "\"phase_confident\" a share from 0 to 1", quoted(f[1]));
      log.phase_confident = f[1];
    }
  }
  // Keys may come in any order, so a missing one shows only at the end of the file.
  if (!have_test) refuse_line(file, in.line(), "a line \"test<TAB>one-sided|two-sided\"", "none");
  if (!have_done) refuse_line(file, in.line(), "a line \"permutations<TAB>N\"", "none");
  return log;
}

}  // namespace qt
