#include "memory.h"

#include <cstdio>

#include "support/memory_budget.h"

namespace qt::tools {

std::uint64_t memory_available() { return static_cast<std::uint64_t>(qt::available_memory()); }

std::string shown_bytes(double bytes) {
  char text[32];
  if (bytes >= 1e9) std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
  else std::snprintf(text, sizeof text, "%.0f MB", bytes / 1e6 < 1 ? 1 : bytes / 1e6);
  return text;
}

}  // namespace qt::tools
