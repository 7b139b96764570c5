// How much memory this process may use: the smaller of its cgroup's limit
// (cgroup v2 memory.max, or v1 memory.limit_in_bytes) and the memory the
// system has available (MemAvailable).  0 when neither can be read.
#pragma once

#include <cstdint>
#include <string>

namespace qt::tools {

std::uint64_t memory_available();

// "1.5 GB", "300 MB": a byte count for a message.
std::string shown_bytes(double bytes);

}  // namespace qt::tools
