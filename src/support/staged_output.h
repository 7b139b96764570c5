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
#include <utility>
#include <vector>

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

// Called once by the next commit_outputs that has files to put in place,
// before the first is renamed (then forgotten): the run's record of its
// results goes there, staged last so that it lands last.
using BeforeCommit = void (*)();
void call_before_commit(BeforeCommit hook);

// The staged files: final name and partial name, in the order staged.
std::vector<std::pair<std::string, std::string>> staged_files();

// Removes every staged file.  Allocates nothing, so it serves an allocation
// failure too.  Called by every failing stop.
void discard_outputs();

// ".BASENAME.partial" in name's folder: where name is written until complete.
std::string partial_name(const std::string& name);

// A whole file that could not be written: its final name, what was being
// done ("create it", "write it", "put it in place") and errno's reason.
struct FileWriteFailure {
  std::string file;
  const char* doing = nullptr;
  int reason = 0;
  explicit operator bool() const { return doing != nullptr; }
  std::string message() const;  // "FILE: cannot DOING: REASON"
};

// The companion programs' outputs: each (name, text) is written to its
// partial name, flushed to disk, and all are renamed into place, in order,
// only when every one is written.  On a failure the partial files are
// removed and the earlier files of those names are left as they were (those
// renamed before a failing rename stay new).  A device, FIFO or symbolic
// link is written directly, as by stage_output.
FileWriteFailure write_whole_files(const std::vector<std::pair<std::string, std::string>>& files);

}  // namespace qt
