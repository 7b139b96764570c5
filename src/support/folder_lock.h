// One run at a time in a folder: two runs writing the same output file would
// interleave their tables and reports.
#pragma once

#include <string>

namespace qt {

// Takes an exclusive lock on the current directory for the rest of the
// process (no file is created; the lock ends with the process, however it
// ends).  Ends the run with a message when another process holds it.
void lock_run_folder();

// The same lock on `folder`, for the programs that write a folder named on
// their command line: false when another process (a qtshare run in it, or
// another writer) holds it.  A folder that cannot be opened is left to the
// caller's own messages (true); one this process holds already is true.
bool lock_folder(const std::string& folder);

}  // namespace qt
