#include "engine/core/memory/heap_policy.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace hm {

bool keep_freed_memory_for_loads() {
  // Setting either threshold also stops the library moving both by itself.
  const bool kept = ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(heap_kept_bytes)) != 0;
  const bool limited = ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(heap_block_limit)) != 0;
  return kept && limited;
}

bool back_heap_with_large_pages() {
  // Blocks under the library's mapping limit come from the top of the heap one
  // after another; given back, they join the top again and stay there.
  constexpr std::size_t block = static_cast<std::size_t>(heap_block_limit) / 2;
  constexpr std::size_t block_count = static_cast<std::size_t>(heap_large_page_bytes) / block;
  void* blocks[block_count] = {};
  std::uintptr_t low = UINTPTR_MAX;
  std::uintptr_t high = 0;
  bool grown = true;
  for (void*& b : blocks) {
    b = std::malloc(block);
    if (!b) {
      grown = false;
      break;
    }
    low = std::min(low, reinterpret_cast<std::uintptr_t>(b));
    high = std::max(high, reinterpret_cast<std::uintptr_t>(b) + block);
  }
  // The whole large pages of the stretch the blocks span. Where the span is
  // not theirs alone, what lies between is heap as well.
  constexpr std::uintptr_t large_page = std::uintptr_t{2} << 20;
  const std::uintptr_t first = (low + large_page - 1) & ~(large_page - 1);
  const std::uintptr_t last = high & ~(large_page - 1);
  const bool advised = grown && last > first &&
                       ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE) == 0;
  for (std::size_t i = block_count; i-- > 0;) std::free(blocks[i]);
  return advised;
}

}  // namespace hm
