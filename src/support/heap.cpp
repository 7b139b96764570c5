#include "support/heap.h"

#include <cstdint>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace qt {

void keep_freed_memory() {
#if defined(__GLIBC__)
  // Under a limit of address space (ulimit -v) the allocator keeps its own
  // ways: a heap grown ahead of need would count against the limit.
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur != RLIM_INFINITY) return;
  // A 2000-trio window faults in some 2000 pages of 4 KiB, most of them the
  // heap's first touch, some again after glibc unmapped a freed block of
  // 128 KiB or more (it raises that limit only after such frees, up to 32
  // MiB).  Blocks up to 32 MiB now come from the heap and go back to it, and
  // a heap top of up to 64 MiB is kept.
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(32 * kMiB));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(64 * kMiB));
  // The heap grown by 32 MiB now, address space only, with transparent huge
  // pages asked for over it where the kernel gives them on request (its
  // "madvise" setting): one fault then maps 2 MiB instead of 4 KiB.  Freed,
  // the room stays as the heap's top for the run's blocks.
  void* p = std::malloc(32 * kMiB - 4096);
  if (p == nullptr) return;
  const auto huge = static_cast<std::uintptr_t>(2 * kMiB);
  const auto from = (reinterpret_cast<std::uintptr_t>(p) + huge - 1) & ~(huge - 1);
  const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
  if (from < end) madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE);
  std::free(p);
#endif
}

}  // namespace qt
