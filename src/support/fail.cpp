#include "support/fail.h"

#include <cstdio>
#include <cstdlib>

namespace qt {
namespace {
EndRunHandler end_run_handler = nullptr;
}

void set_end_run_handler(EndRunHandler handler) { end_run_handler = handler; }

void end_run(int status) {
  std::fflush(stdout);
  if (end_run_handler != nullptr) end_run_handler(status);  // may throw
  std::exit(status);
}

void fail(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "qtshare: %s\n", message.c_str());
  end_run(1);
}

void fail_at(const std::string& file, long line, const std::string& expected,
             const std::string& found) {
  fail(file + ":" + std::to_string(line) + ": expected " + expected + ", found " + found);
}

std::string describe_field(const std::string& field, bool at_end) {
  if (at_end) return "the end of the file";
  std::string s = "\"";
  s.append(field, 0, 40);
  if (field.size() > 40) s += "...";
  s += '"';
  return s;
}

}  // namespace qt
