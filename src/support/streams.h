// The three standard streams of a run.
#pragma once

#include <string>

namespace qt {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no file the run opens later takes the place of standard output (and
// receives the printed report) or of standard error.  Call first in main.
// A standard output found closed still fails the run at its end.
void keep_standard_streams();

// Whether standard output was closed when the program started.
bool standard_output_was_closed();

// Set in the environment across the program's own re-execution
// (prefer_passive_wait): standard output was closed at the first start.
inline const char* const kClosedOutputMark = "QTSHARE_STDOUT_WAS_CLOSED";

// Flushes standard output; when it could not be written (a full disk, a
// closed pipe, a descriptor that was closed), says so on standard error and
// returns false.
bool flush_standard_output(const char* program);

// Prints a message of the program's on standard output and remembers it: a
// failing stop that follows repeats it on standard error when standard
// output could not take it, so that it reaches someone.
void print_message(const std::string& text);

// Called by a failing stop: the last message of print_message, on standard
// error, when standard output cannot be written.  Allocates nothing.
void repeat_unwritten_message();

}  // namespace qt
