// The allocator's settings for a short run that allocates and frees the same
// few megabytes many times over.
#pragma once

namespace qt {

// Large blocks come from the heap and stay there when freed, so that memory
// freed by one block's estimation is reused by the next one rather than
// unmapped and faulted in again page by page; the heap grows in large steps,
// over transparent huge pages where the kernel gives them on request.  Only
// the allocator's speed changes.  Call once, early in main.
void keep_freed_memory();

}  // namespace qt
