// Ending a run on bad input or a failed file operation: one line on standard
// error, "qtshare: <message>", then exit status 1.
#pragma once

#include <string>

namespace qt {

// Ends the run with the given exit status.  Every stop of the program goes
// through here, so that a test harness can catch a stop instead of exiting.
[[noreturn]] void end_run(int status);
using EndRunHandler = void (*)(int status);
void set_end_run_handler(EndRunHandler handler);  // nullptr: exit the process

[[noreturn]] void fail(const std::string& message);

// "qtshare: <file>:<line>: expected <expected>, found <found>"
[[noreturn]] void fail_at(const std::string& file, long line, const std::string& expected,
                          const std::string& found);

// Describes a field for a message: the text in quotes, or "the end of the file".
std::string describe_field(const std::string& field, bool at_end);

}  // namespace qt
