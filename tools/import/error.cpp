#include "error.h"

#include <cerrno>
#include <cstring>

namespace qt::import {

void input_error(const std::string& file, long line, const std::string& expected,
                 const std::string& found) {
  throw ImportError(file + ":" + std::to_string(line) + ": expected " + expected + ", found " + found);
}

void input_error(const std::string& file, const std::string& expected, const std::string& found) {
  throw ImportError(file + ": expected " + expected + ", found " + found);
}

void file_error(const std::string& file, const std::string& doing) {
  throw ImportError(file + ": cannot " + doing + ": " + std::strerror(errno));
}

std::string shown(const std::string& field) {
  return "\"" + (field.size() > 40 ? field.substr(0, 40) + "..." : field) + "\"";
}

}  // namespace qt::import
