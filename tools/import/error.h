// Failures of qtshare-import.  Bad input and failed file operations end the
// run with one line on standard error and exit status 1; a bad command line
// prints the usage and exits with status 2.  Both are thrown where they are
// found and reported once, by main.
#pragma once

#include <stdexcept>
#include <string>

#include "support/linereader.h"
#include "support/options.h"

namespace qt::import {

using ImportError = qt::InputError;

using qt::UsageError;

// "<file>:<line>: expected <expected>, found <found>"
[[noreturn]] void input_error(const std::string& file, long line, const std::string& expected,
                              const std::string& found);

// "<file>: expected <expected>, found <found>", for binary files.
[[noreturn]] void input_error(const std::string& file, const std::string& expected,
                              const std::string& found);

// "<file>: cannot <doing>: <reason from errno>"
[[noreturn]] void file_error(const std::string& file, const std::string& doing);

// Refuses an input that is not a regular file (a directory, a device such as
// /dev/zero, a FIFO), which would hang its reader or never end, naming the
// file; a name that does not exist is left to the reader's open message.
void require_regular_file(const std::string& file);

// A field shown in a message: quoted and shortened, or "the end of the line".
std::string shown(const std::string& field);

}  // namespace qt::import
