/*
 * Reports how far a stage has come, on standard error if that is a terminal and in a log file if
 * one was set. A Progress object writes a line at zero when built and a closing one when
 * destroyed; update() adds those between, each output at its own pace. The log is shared by all
 * stages of the process.
 */
#include "support/progress.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace qt {
namespace {

double now_seconds() {
  using clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

// The --progress file, opened once by main for the whole process (every
// stage of every run appends to it); null without the option.
std::FILE* progress_log = nullptr;

void log_line(const char* stage, std::int64_t done, std::int64_t total, double seconds, const char* end) {
  std::fprintf(progress_log, "%s %lld/%lld  %.1f s%s\n", stage, static_cast<long long>(done),
               static_cast<long long>(total), seconds, end);
  // Flushed so that the line can be read while the run goes on.
  std::fflush(progress_log);
}

}  // namespace

bool set_progress_log(const char* file) {
  // The new file is opened before the old one is closed, so a failure leaves the current log in
  // use.
  std::FILE* f = std::fopen(file, "a");
  if (f == nullptr) return false;
  if (progress_log != nullptr) std::fclose(progress_log);
  progress_log = f;
  return true;
}

bool is_first_thread() {
#ifdef _OPENMP
  return omp_get_thread_num() == 0;
#else
  return true;
#endif
}

Progress::Progress(const char* stage, std::int64_t total)
    : stage_(stage), total_(total), shown_(isatty(STDERR_FILENO) == 1), start_(now_seconds()), last_logged_(start_) {
  if (progress_log != nullptr) log_line(stage_, 0, total_, 0, "");
  if (shown_) draw(0);
}

Progress::~Progress() {
  if (progress_log != nullptr) log_line(stage_, total_, total_, now_seconds() - start_, "  done");
  if (!shown_) return;
  draw(total_);
  std::fputc('\n', stderr);
}

void Progress::update(std::int64_t done) {
  if (progress_log == nullptr && !shown_) return;
  const double t = now_seconds();
  // A finished count is not logged here, since the destructor writes that line.
  if (progress_log != nullptr && t - last_logged_ >= kProgressLogInterval && done < total_) {
    last_logged_ = t;
    log_line(stage_, done, total_, t - start_, "");
  }
  if (!shown_) return;
  // Redraws at most every 0.2 s, except that a finished count is drawn at once.
  if (t - last_draw_ < 0.2 && done < total_) return;
  draw(done);
}

void Progress::draw(std::int64_t done) {
  last_draw_ = now_seconds();
  // Returns to the line's start and erases it, so a shorter text leaves no remains.
  std::fprintf(stderr, "\r\033[K%s %lld/%lld  %.1f s", stage_, static_cast<long long>(done),
               static_cast<long long>(total_), last_draw_ - start_);
  std::fflush(stderr);
}

}  // namespace qt
