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

}  // namespace

bool is_first_thread() {
#ifdef _OPENMP
  return omp_get_thread_num() == 0;
#else
  return true;
#endif
}

Progress::Progress(const char* stage, std::int64_t total)
    : stage_(stage), total_(total), shown_(isatty(STDERR_FILENO) == 1), start_(now_seconds()) {
  if (shown_) draw(0);
}

Progress::~Progress() {
  if (!shown_) return;
  draw(total_);
  std::fputc('\n', stderr);
}

void Progress::update(std::int64_t done) {
  if (!shown_) return;
  const double t = now_seconds();
  if (t - last_draw_ < 0.2 && done < total_) return;
  draw(done);
}

void Progress::draw(std::int64_t done) {
  last_draw_ = now_seconds();
  std::fprintf(stderr, "\r\033[K%s %lld/%lld  %.1f s", stage_, static_cast<long long>(done),
               static_cast<long long>(total_), last_draw_ - start_);
  std::fflush(stderr);
}

}  // namespace qt
