// The memory a run may use, and the part of it that the configuration lists
// of the blocks being enumerated may hold.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "support/text_format.h"  // shown_size, for the budget's messages

namespace qt {

// The memory this process may use: the tightest cgroup memory limit on its
// path (v2 memory.max, v1 memory.limit_in_bytes), else the RAM available
// (MemAvailable), else 0 when neither can be read.
std::int64_t available_memory();

// "4G", "500M", "800K", "1T" or a byte count; -1 when text is none of these.
std::int64_t parse_memory_size(const std::string& text);

// What the configuration lists may hold: one block alone, and all the blocks
// being enumerated at once.  A block that would pass `block` stops the run
// (deterministically: it depends on that block alone); one that would pass
// `shared` only because other blocks hold memory at the same time gives way
// and is enumerated again once the others are done.
struct ConfigBudget {
  std::int64_t block = 0;                        // 0: no limit
  std::int64_t shared = 0;                       // 0: no limit
  std::atomic<std::int64_t>* held = nullptr;     // bytes the running blocks hold
  std::string origin;                            // "--max-memory", "the memory available", for messages
};

// Thrown by a block that gives way to the others (see ConfigBudget).
struct GiveWay {};

}  // namespace qt
