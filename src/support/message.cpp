#include "support/message.h"

#include <cstdio>

namespace qt {

std::string expected_at(const std::string& file, long line, const std::string& expected,
                        const std::string& found) {
  return file + ":" + std::to_string(line) + ": expected " + expected + ", found " + found;
}

std::string expected_in(const std::string& file, const std::string& expected, const std::string& found) {
  return file + ": expected " + expected + ", found " + found;
}

std::string quoted(std::string_view field) {
  constexpr std::size_t kShown = 40;
  std::string s = "\"";
  for (std::size_t k = 0; k < field.size() && k < kShown; ++k) {
    const unsigned char c = static_cast<unsigned char>(field[k]);
    if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      s += hex;
    } else {
      s += static_cast<char>(c);
    }
  }
  if (field.size() > kShown) s += "...";
  s += '"';
  return s;
}

void print_error(const char* program, const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", program, message.c_str());
}

}  // namespace qt
