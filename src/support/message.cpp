/*
 * Builds the text of error messages and holds the program name put before them. Input bytes pass
 * through printable, directly or by way of quoted, before they are shown.
 */
#include "support/message.h"

#include <cstdio>

namespace qt {
namespace {
const char* program = "qtshare";
}  // namespace

const char* program_name() { return program; }
// Only the pointer is kept, so the string must outlive every later use of the name.
void set_program_name(const char* name) { program = name; }

std::string expected_at(const std::string& file, long line, const std::string& expected,
                        const std::string& found) {
  return file + ":" + std::to_string(line) + ": expected " + expected + ", found " + found;
}

std::string expected_in(const std::string& file, const std::string& expected, const std::string& found) {
  return file + ": expected " + expected + ", found " + found;
}

std::string printable(std::string_view text) {
  std::string s;
  for (const char ch : text) {
    // As a signed char, a UTF-8 byte above 0x7f would be negative and be escaped as a control
    // byte.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      s += hex;
    } else {
      s += ch;
    }
  }
  return s;
}

std::string quoted(std::string_view field) {
  constexpr std::size_t kShown = 40;
  // Appended: g++ 12 warns falsely (-Wrestrict) on "\"" + a temporary string.
  std::string out(1, '"');
  // Cut before escaping, so 40 control bytes can show as 160 characters.
  out += printable(field.substr(0, kShown));
  out += field.size() > kShown ? "...\"" : "\"";
  return out;
}

void print_error(const char* name, const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", name, printable(message).c_str());
}

}  // namespace qt
