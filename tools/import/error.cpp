#include "error.h"

#include <cerrno>
#include <cstring>

#include "support/message.h"

namespace qt::import {

void input_error(const std::string& file, long line, const std::string& expected,
                 const std::string& found) {
  throw ImportError(expected_at(file, line, expected, found));
}

void input_error(const std::string& file, const std::string& expected, const std::string& found) {
  throw ImportError(expected_in(file, expected, found));
}

void file_error(const std::string& file, const std::string& doing) {
  throw ImportError(file + ": cannot " + doing + ": " + std::strerror(errno));
}

std::string shown(const std::string& field) { return quoted(field); }

}  // namespace qt::import
