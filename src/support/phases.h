// Phases of work shared by the threads of one parallel region, as the
// iterations of an EM are: each phase is cut into chunks, any thread takes
// the next chunk not yet taken, and the thread that finishes a phase's last
// chunk ends the phase alone and opens the next.  A thread that is late, or
// that another job on a busy machine keeps from running, holds up no one
// unless it has taken a chunk; the runtime's barrier would wait for it at
// every meeting.  A thread with nothing left to take spins a few
// microseconds, about what one phase lasts, and then sleeps until the next
// phase opens.
#pragma once

#include <atomic>
#include <cstdint>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace qt {

class PhaseSync {
 public:
  static constexpr std::uint32_t kEnd = UINT32_MAX;  // no phase follows
  // How long a thread with nothing to take spins before it sleeps.
  static constexpr std::int64_t kSpinNanoseconds = 30'000;

  // Phase 1 is open.
  PhaseSync() = default;
  PhaseSync(const PhaseSync&) = delete;
  PhaseSync& operator=(const PhaseSync&) = delete;

  // The open phase once it is past `seen` (it may be several phases on).
  std::uint32_t next_after(std::uint32_t seen);
  // Takes the next chunk of `phase` (of `chunks` in all) into k; false when
  // every chunk is taken or the phase has ended.
  bool take(std::uint32_t phase, std::uint32_t chunks, std::uint32_t& k);
  // Counts a chunk of the open phase done; true for the phase's last one.
  bool done(std::uint32_t chunks);
  // Opens `phase` (or kEnd): every write before this call is seen by the
  // threads that take its chunks.
  void open(std::uint32_t phase);

 private:
  std::atomic<std::uint64_t> next_{std::uint64_t{1} << 32};  // open phase << 32 | next chunk to take
  std::atomic<std::uint32_t> done_{0};                       // chunks of the open phase done
  std::atomic<std::uint32_t> phase_{1};                      // the open phase; the futex word
  std::atomic<int> sleepers_{0};
};

// Runs phases 1, 2, ... on `threads` threads (the caller among them, alone
// when threads <= 1): work(phase, k, t) does chunk k of chunks(phase) on
// thread t in 0..threads-1 (the same chunks(phase) whenever asked, maybe 0);
// finish(phase) runs alone after a phase's chunks, and returns whether
// phase + 1 follows.  Chunks of one phase must not depend on each other.
template <class Chunks, class Work, class Finish>
void run_phases(int threads, Chunks chunks, Work work, Finish finish) {
#ifdef _OPENMP
  if (threads > 1) {
    PhaseSync sync;
#pragma omp parallel num_threads(threads)
    {
      const int t = omp_get_thread_num();
      std::uint32_t phase = sync.next_after(0);
      while (phase != PhaseSync::kEnd) {
        // A phase without chunks is one empty chunk, so that some thread
        // ends it.
        const auto real = static_cast<std::uint32_t>(chunks(phase));
        const std::uint32_t n = real > 0 ? real : 1;
        std::uint32_t k = 0;
        while (sync.take(phase, n, k)) {
          if (k < real) work(phase, k, t);
          if (sync.done(n)) {
            sync.open(finish(phase) ? phase + 1 : PhaseSync::kEnd);
            break;
          }
        }
        phase = sync.next_after(phase);
      }
    }
    return;
  }
#endif
  for (std::uint32_t phase = 1;; ++phase) {
    const std::uint32_t n = static_cast<std::uint32_t>(chunks(phase));
    for (std::uint32_t k = 0; k < n; ++k) work(phase, k, 0);
    if (!finish(phase)) return;
  }
}

}  // namespace qt
