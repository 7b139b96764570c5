// Output files are written under a temporary name beside their final one and
// renamed into place only when the run has written them as it should, so a
// full disk, a failure or a kill never leaves a result that looks complete
// but is not, and never destroys the previous good result.
//
// A run that ends as it should (including the method's own stops, such as a
// merging run that finds no common haplotype after writing its table) puts
// every staged file in place; a run that fails (a write error, bad input, no
// memory) removes them, leaving any earlier file of the same name untouched.
#pragma once

#include <string>

namespace qt {

// The temporary name under which `name` is written: ".BASENAME.partial" in
// name's folder.  The run's folder lock keeps it to this run.  A name that is
// a device, a FIFO or a symbolic link is written directly: name itself.
std::string stage_output(const std::string& name);

// The name a message should show for path: the final name of a staged file,
// else path itself.
std::string shown_name(const std::string& path);

// Flushes every staged file to disk and renames it to its final name, in the
// order staged; a failure ends the run with a message.  Called at the end of
// a run and by end_run.
void commit_outputs();

// Removes every staged file.  Allocates nothing, so it serves an allocation
// failure too.  Called by every failing stop.
void discard_outputs();

}  // namespace qt
