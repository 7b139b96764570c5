#include "driver/runlog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "support/fail.h"
#include "support/staged_output.h"

namespace qt {

namespace {

const char* const kLogName = "qtshare.log";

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
  const bool written = std::fflush(f) == 0 && !std::ferror(f);
  const int write_error = errno;
  if (std::fclose(f) != 0 || !written)
    fail(std::string("cannot write ") + name + ": " + std::strerror(written ? errno : write_error));
}

}  // namespace qt
