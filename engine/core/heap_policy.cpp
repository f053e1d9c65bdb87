#include "engine/core/heap_policy.h"

#include <malloc.h>

namespace hm {

bool keep_freed_memory_for_loads() {
  // Setting either threshold also stops the library moving both by itself.
  const bool kept = ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(heap_kept_bytes)) != 0;
  const bool limited = ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(heap_block_limit)) != 0;
  return kept && limited;
}

}  // namespace hm
