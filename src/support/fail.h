// Ending a run on bad input or a failed file operation: one line on standard
// error, "qtshare: <message>", then exit status 1.
#pragma once

#include <string>

namespace qt {

// Ends the run with the given exit status.  Every stop of the program goes
// through here, so that a harness can catch a stop instead of exiting: under
// a DeferStops (below) it throws DeferredStop.
[[noreturn]] void end_run(int status);

[[noreturn]] void fail(const std::string& message);

// Ends the run: flushes stdout, writes `text` (whole lines) on stderr, then
// end_run(status).  fail and the allocation failures stop through here.
[[noreturn]] void stop_run(const std::string& text, int status);

// A stop raised on a thread where stops are deferred: what would have gone
// to stderr, and the exit status.
struct DeferredStop {
  std::string text;
  int status;
};

// While alive, a stop on this thread (end_run, stop_run, fail) throws
// DeferredStop instead of ending the run, so that a worker of a parallel
// loop can hand its stop to the loop's owner, who replays it in order, and
// a harness that runs the program's stages in its own process (the fuzzer)
// can go on after a stop.  Nothing is flushed, committed or discarded then:
// that is the catcher's to do.
class DeferStops {
 public:
  DeferStops();
  ~DeferStops();
  DeferStops(const DeferStops&) = delete;
  DeferStops& operator=(const DeferStops&) = delete;
};

// True while a DeferStops is alive on this thread.
bool stops_deferred();

// "qtshare: <file>:<line>: expected <expected>, found <found>"
[[noreturn]] void fail_at(const std::string& file, long line, const std::string& expected,
                          const std::string& found);

// Describes a field for a message: the text in quotes, or "the end of the file".
std::string describe_field(const std::string& field, bool at_end);

}  // namespace qt
