// One run at a time in a folder: two runs writing the same output file would
// interleave their tables and reports.
#pragma once

namespace qt {

// Takes an exclusive lock on the current directory for the rest of the
// process (no file is created; the lock ends with the process, however it
// ends).  Ends the run with a message when another process holds it.
void lock_run_folder();

}  // namespace qt
