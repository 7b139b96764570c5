// Where a piece of work writes its messages for standard output: straight
// to stdout, or into a buffer that its owner prints later, so that work run
// in parallel can show its messages in the order a sequential run would.
#pragma once

#include <string>

namespace qt {

class Sink {
 public:
  // A buffering sink; standard() is the one that prints at once.
  Sink() = default;
  static Sink& standard();

  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // The text buffered so far (always empty for the standard sink).
  const std::string& text() const { return text_; }

 private:
  explicit Sink(bool direct) : direct_(direct) {}
  bool direct_ = false;
  std::string text_;
};

}  // namespace qt
