// A single updating progress line on standard error for the long stages,
// shown only when standard error is a terminal so that logs stay clean; and,
// when a progress log is set (qtshare --progress FILE), a line appended to
// it when a stage starts, every few seconds while it works and when it ends,
// so that a run without a terminal (a batch job) shows how far it is.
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
  double last_logged_;
};

// True on the thread that may update a Progress inside a parallel region.
bool is_first_thread();

// Appends the progress lines of every later stage to file; false (with
// errno) when it cannot be opened for appending.
bool set_progress_log(const char* file);

// Seconds between two lines of one stage in the progress log.
constexpr double kProgressLogInterval = 5;

}  // namespace qt
