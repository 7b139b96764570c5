/*
 * Formats a message and, depending on direct_, hands it to print_message at once or appends it to
 * text_.
 */
#include "support/sink.h"

#include <cstdarg>
#include <cstdio>

#include "support/streams.h"

namespace qt {

Sink& Sink::standard() {
  static Sink s(true);
  return s;
}

void Sink::printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (direct_) {
    // A direct message is cut to 511 characters.
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    print_message(text);
    return;
  }
  va_list again;
  // The first vsnprintf uses up args, so text longer than 255 characters needs this copy for its
  // second pass.
  va_copy(again, args);
  char small[256];
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return;
  }
  if (static_cast<std::size_t>(n) < sizeof small) {
    text_.append(small, static_cast<std::size_t>(n));
  } else {
    const std::size_t at = text_.size();
    text_.resize(at + static_cast<std::size_t>(n) + 1);
    std::vsnprintf(text_.data() + at, static_cast<std::size_t>(n) + 1, format, again);
    text_.resize(at + static_cast<std::size_t>(n));
  }
  va_end(again);
}

}  // namespace qt
