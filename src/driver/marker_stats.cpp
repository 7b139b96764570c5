/*
 * Checks the name given for the per-marker table and writes that table. The writer does not check
 * the name itself, so the refusal has to run first. Both report failure through fail, and the
 * writer opens the path that stage_output returns rather than the requested name.
 */
#include "driver/marker_stats.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "support/fail.h"
#include "support/message.h"
#include "support/regular_file.h"
#include "support/staged_output.h"

namespace qt {

void refuse_marker_stats_file(const std::string& file, const std::string& data, const std::string& output) {
  namespace fs = std::filesystem;
  const auto same = [](const std::string& a, const std::string& b) {
    std::error_code ec;
    // Comparing normalized spellings comes first because it also works for files that do not exist
    // yet: "./out.txt" matches "out.txt".
    if (fs::path(a).lexically_normal() == fs::path(b).lexically_normal()) return true;
    // Catches two spellings of one existing file, such as a link; an error counts as different.
    return fs::equivalent(a, b, ec) && !ec;
  };
  std::string what;
  if (same(file, output))
    what = "the output file";
  else if (same(file, data))
    what = "the pedigree data file";
  else if (same(file, "parameters"))
    what = "the parameters file";
  else if (same(file, "mergerare.txt"))
    what = "the merged table that merging writes";
  else if (same(file, "qtshare.log"))
    what = "the run log";
  else if (irregular_kind(file) == "a directory")
    what = "a directory";
  if (!what.empty())
    fail("--marker-stats: expected a file name that names none of the run's inputs and outputs, found " +
         qt::quoted(file) + ", " + what);
}

void write_marker_stats(const std::string& file, const MarkerStatistics& stats) {
  std::FILE* f = std::fopen(stage_output(file).c_str(), "w");
  if (f == nullptr) fail("cannot create the marker statistics file '" + file + "': " + std::strerror(errno));
  std::fputs("marker\tsharing_statistic\tallele_statistic\tinformative_families\tsharing_p\tallele_p\tallele\n", f);
  const int n = static_cast<int>(stats.sharing.size());
  for (int p = 0; p < n; ++p) {
    // Arrays count from 0 and printed markers from 1, so index 0 is marker 1.
    std::fprintf(f, "%d\t%.6g\t", p + 1, stats.sharing[p]);
    if (stats.allele_test)
      std::fprintf(f, "%.6g", stats.allele[p]);
    else
      std::fputs("NA", f);
    // A marker not tested (--core-markers) has NA p-values.
    std::fprintf(f, "\t%d\t", stats.informative[p]);
    if (std::isnan(stats.sharing_p[p]))
      std::fputs("NA\t", f);
    else
      std::fprintf(f, "%.6g\t", stats.sharing_p[p]);
    // allele_test is checked first, so allele_p is not read without the test.
    if (stats.allele_test && !std::isnan(stats.allele_p[p]))
      std::fprintf(f, "%.6g\t", stats.allele_p[p]);
    else
      std::fputs("NA\t", f);
    if (stats.allele_test && stats.allele_code[p] >= 0)
      std::fprintf(f, "%d\n", stats.allele_code[p]);
    else
      std::fputs("NA\n", f);
  }
  const bool written = std::fflush(f) == 0 && !std::ferror(f);
  // Saved before fclose, which may change errno.
  const int write_error = errno;
  // fclose stands first in the condition so that the stream is closed even after a failed write.
  if (std::fclose(f) != 0 || !written)
    fail("cannot write the marker statistics file '" + file + "': " + std::strerror(written ? errno : write_error));
}

}  // namespace qt
