#include "support/phases.h"

#include <chrono>
#include <climits>

#ifdef __linux__
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#else
#include <thread>
#endif

namespace qt {
namespace {

void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Sleeps while `word` holds `seen`, or until woken (the caller looks again).
void sleep_while(std::atomic<std::uint32_t>& word, std::uint32_t seen) {
#ifdef __linux__
  static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
#else
  (void)word;
  (void)seen;
  std::this_thread::yield();
#endif
}

void wake_all(std::atomic<std::uint32_t>& word) {
#ifdef __linux__
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
#else
  (void)word;
#endif
}

}  // namespace

std::uint32_t PhaseSync::next_after(std::uint32_t seen) {
  std::uint32_t now = phase_.load();
  if (now != seen) return now;
  using clock = std::chrono::steady_clock;
  const clock::time_point until = clock::now() + std::chrono::nanoseconds(kSpinNanoseconds);
  for (int spin = 1;; ++spin) {
    cpu_relax();
    now = phase_.load();
    if (now != seen) return now;
    if (spin % 32 == 0 && clock::now() >= until) break;
  }
  // A sleeper counts itself before it looks at the phase, and open() looks
  // at the count after it changed the phase (one total order of both): the
  // sleeper sees the new phase or is woken.
  sleepers_.fetch_add(1);
  while ((now = phase_.load()) == seen) sleep_while(phase_, seen);
  sleepers_.fetch_sub(1);
  return now;
}

bool PhaseSync::take(std::uint32_t phase, std::uint32_t chunks, std::uint32_t& k) {
  std::uint64_t w = next_.load();
  for (;;) {
    if (static_cast<std::uint32_t>(w >> 32) != phase) return false;
    k = static_cast<std::uint32_t>(w);
    if (k >= chunks) return false;
    if (next_.compare_exchange_weak(w, w + 1)) return true;
  }
}

bool PhaseSync::done(std::uint32_t chunks) { return done_.fetch_add(1) + 1 == chunks; }

void PhaseSync::open(std::uint32_t phase) {
  // Nothing of the old phase is left to take or to count: its chunks are
  // all done.
  done_.store(0);
  next_.store(static_cast<std::uint64_t>(phase) << 32);
  phase_.store(phase);
  if (sleepers_.load() > 0) wake_all(phase_);
}

}  // namespace qt
