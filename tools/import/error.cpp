/*
 * Builds the message for each kind of failure and throws it as an ImportError, so none of the
 * throwing functions returns.
 */
#include "error.h"

#include <cerrno>
#include <cstring>

#include "support/message.h"
#include "support/regular_file.h"

namespace qt::import {

void input_error(const std::string& file, long line, const std::string& expected,
                 const std::string& found) {
  throw ImportError(expected_at(file, line, expected, found));
}

void input_error(const std::string& file, const std::string& expected, const std::string& found) {
  throw ImportError(expected_in(file, expected, found));
}

// The reason is read from errno here, so call this straight after the failed operation.
void file_error(const std::string& file, const std::string& doing) {
  throw ImportError(file + ": cannot " + doing + ": " + std::strerror(errno));
}

void require_regular_file(const std::string& file) {
  // An empty kind means there is nothing to refuse.
  const std::string kind = qt::irregular_kind(file);
  if (!kind.empty()) input_error(file, "a regular file", kind);
}

std::string shown(const std::string& field) { return quoted(field); }

}  // namespace qt::import
