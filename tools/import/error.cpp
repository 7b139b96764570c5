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
  // Built by appending: g++ 12 warns falsely (-Wrestrict) on chains of
  // temporary strings here.
  std::string s = "\"";
  s.append(field, 0, 40);
  if (field.size() > 40) s += "...";
  s += '"';
  return s;
}

}  // namespace qt::import
