/*
 * Ends a run, either by exiting the process or, while this thread's counter is above 0, by
 * throwing the stop to a catcher. Messages pass from fail_at to fail to stop_run to end_run.
 */
#include "support/fail.h"

#include <cstdio>
#include <cstdlib>

#include "support/message.h"
#include "support/staged_output.h"
#include "support/streams.h"

namespace qt {
namespace {
thread_local int deferring = 0;  // DeferStops alive on this thread
}  // namespace

// A count rather than a flag, so an inner object's end leaves an outer one in force.
DeferStops::DeferStops() { ++deferring; }
DeferStops::~DeferStops() { --deferring; }
bool stops_deferred() { return deferring > 0; }

void end_run(int status) {
  if (deferring > 0) throw DeferredStop{std::string(), status};
  std::fflush(stdout);
  if (status != 0) repeat_unwritten_message();
  commit_outputs();  // a failing stop has discarded its files already
  std::exit(status);
}

void stop_run(const std::string& text, int status) {
  // Tested here as well as in end_run, whose own throw would carry an empty text.
  if (deferring > 0) throw DeferredStop{text, status};
  discard_outputs();
  std::fflush(stdout);
  std::fputs(text.c_str(), stderr);
  end_run(status);
}

void fail(const std::string& message) { stop_run(std::string(program_name()) + ": " + printable(message) + "\n", 1); }

void fail_at(const std::string& file, long line, const std::string& expected,
             const std::string& found) {
  fail(expected_at(file, line, expected, found));
}

std::string describe_field(const std::string& field, bool at_end) {
  return at_end ? "the end of the file" : quoted(field);
}

}  // namespace qt
