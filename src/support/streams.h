// The three standard streams of a run.
#pragma once

namespace qt {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no file the run opens later takes the place of standard output (and
// receives the printed report) or of standard error.  Call first in main.
void keep_standard_streams();

// Flushes standard output; when it could not be written (a full disk, a
// closed pipe), says so on standard error and returns false.
bool flush_standard_output(const char* program);

}  // namespace qt
