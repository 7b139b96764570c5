/*
 * Gives the tools the support code's memory figure as uint64_t.
 */
#include "memory.h"

#include "support/memory_budget.h"

namespace qt::tools {

std::uint64_t memory_available() { return static_cast<std::uint64_t>(qt::available_memory()); }

}  // namespace qt::tools
