// Inputs are read from regular files only: a directory, a FIFO or a device
// such as /dev/zero would hang the reader or feed it without end.
#pragma once

#include <string>

namespace qt {

// Ends the run with "qtshare: NAME: expected a regular file, found a KIND"
// when NAME exists and is not a regular file; a name that does not exist is
// left to the caller's own cannot-open message.
void require_regular_file(const std::string& name);

// The kind of file at name ("a directory", "a FIFO", ...), "" for a regular
// file or a name that does not exist.
std::string irregular_kind(const std::string& name);

}  // namespace qt
