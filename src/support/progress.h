// A single updating progress line on standard error for the long stages,
// shown only when standard error is a terminal so that logs stay clean.
#pragma once

#include <cstdint>

namespace qt {

class Progress {
 public:
  // Starts a line "<stage> 0/<total>"; nothing is shown unless stderr is a tty.
  Progress(const char* stage, std::int64_t total);
  ~Progress();  // finishes the line
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Reports `done` of the total; redraws at most a few times a second.
  // Not thread-safe: inside a parallel loop only is_first_thread() calls it.
  void update(std::int64_t done);

 private:
  void draw(std::int64_t done);
  const char* stage_;
  std::int64_t total_;
  bool shown_;
  double start_;
  double last_draw_ = -1;
};

// True on the thread that may update a Progress inside a parallel region.
bool is_first_thread();

}  // namespace qt
