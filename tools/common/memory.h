// How much memory this process may use: the smaller of its cgroup's limit
// (cgroup v2 memory.max, or v1 memory.limit_in_bytes) and the memory the
// system has available (MemAvailable).  0 when neither can be read.
#pragma once

#include <cstdint>
#include <string>

namespace qt::tools {

std::uint64_t memory_available();

}  // namespace qt::tools
