// Ending a run on bad input or a failed file operation: one line on standard
// error, "qtshare: <message>", then exit status 1.
#pragma once

#include <string>

namespace qt {

[[noreturn]] void fail(const std::string& message);

// "qtshare: <file>:<line>: expected <expected>, found <found>"
[[noreturn]] void fail_at(const std::string& file, long line, const std::string& expected,
                          const std::string& found);

// Describes a field for a message: the text in quotes, or "the end of the file".
std::string describe_field(const std::string& field, bool at_end);

}  // namespace qt
