#include "memory.h"

#include <cstdio>
#include <fstream>

namespace qt::tools {
namespace {

// The first number of a file, or 0 ("max" and unreadable files give 0).
std::uint64_t number_in(const char* file) {
  std::ifstream in(file);
  std::uint64_t n = 0;
  return (in >> n) ? n : 0;
}

std::uint64_t mem_available() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  std::uint64_t kb = 0;
  std::string unit;
  while (in >> key >> kb >> unit)
    if (key == "MemAvailable:") return kb * 1024;
  return 0;
}

}  // namespace

std::uint64_t memory_available() {
  std::uint64_t limit = mem_available();
  for (const char* file : {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes"}) {
    const std::uint64_t cgroup = number_in(file);
    if (cgroup > 0 && (limit == 0 || cgroup < limit)) limit = cgroup;
  }
  return limit;
}

std::string shown_bytes(double bytes) {
  char text[32];
  if (bytes >= 1e9) std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
  else std::snprintf(text, sizeof text, "%.0f MB", bytes / 1e6 < 1 ? 1 : bytes / 1e6);
  return text;
}

}  // namespace qt::tools
