/*
 * Formats command lines, numbers and sizes as short texts, the last two through fixed buffers with
 * snprintf, which cuts rather than overruns.
 */
#include "support/text_format.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace qt {
namespace {

// An empty argument is not plain: quoted, it shows as '' instead of vanishing from the line.
bool plain_word(const std::string& a) {
  if (a.empty()) return false;
  for (const char c : a)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || std::strchr("-_./=:,+@%", c) != nullptr))
      return false;
  return true;
}

}  // namespace

std::string command_line(int argc, char** argv, bool quote) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (i > 0) line += ' ';
    if (!quote || plain_word(a)) {
      line += a;
      continue;
    }
    line += '\'';
    for (const char c : a) {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
      // and a new one opened: it's becomes 'it'\''s'.
      if (c == '\'')
        line += "'\\''";
      else if (static_cast<unsigned char>(c) < 0x20)  // a tab or line end would break the line
        line += '?';
      else
        line += c;
    }
    line += '\'';
  }
  return line;
}

std::string number_text(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", x);
  return text;
}

std::string shown_size(std::int64_t bytes) {
  char text[32];
  const double b = static_cast<double>(bytes);
  // The unit is chosen before rounding, so one byte under 1 GiB prints as "1024 MiB".
  if (b >= 1024.0 * 1024 * 1024)
    std::snprintf(text, sizeof text, "%.1f GiB", b / (1024.0 * 1024 * 1024));
  else if (b >= 1024.0 * 1024)
    std::snprintf(text, sizeof text, "%.0f MiB", b / (1024.0 * 1024));
  else
    std::snprintf(text, sizeof text, "%lld bytes", static_cast<long long>(bytes));
  return text;
}

std::string shown_bytes(double bytes) {
  char text[32];
  // Below 1 MB, zero included, the text is "1 MB".
  if (bytes >= 1e9)
    std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
  else
    std::snprintf(text, sizeof text, "%.0f MB", bytes / 1e6 < 1 ? 1 : bytes / 1e6);
  return text;
}

}  // namespace qt
