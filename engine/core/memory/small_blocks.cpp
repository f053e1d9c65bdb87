#include "engine/core/memory/small_blocks.h"

#include <new>

namespace hm {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool pooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool pooled = false;
#else
constexpr bool pooled = true;
#endif
#else
constexpr bool pooled = true;
#endif

// Sizes go up in steps of 16 bytes, each step a list of its own.
constexpr std::size_t granule = 16;
constexpr std::size_t size_classes = small_block_limit / granule;
constexpr std::size_t slab_bytes = 64 * 1024;

struct free_block {
  free_block* next;
};

// Plain data, so a thread's lists cost no destructor at its exit.
struct block_lists {
  free_block* free[size_classes];
  char* slab;
  std::size_t slab_left;
};
thread_local block_lists t_lists{};

bool pooled_size(std::size_t bytes) { return pooled && bytes != 0 && bytes <= small_block_limit; }
std::size_t class_of(std::size_t bytes) { return (bytes - 1) / granule; }

}  // namespace

void* take_small_block(std::size_t bytes) {
  if (!pooled_size(bytes)) return ::operator new(bytes);
  block_lists& lists = t_lists;
  const std::size_t c = class_of(bytes);
  if (free_block* const block = lists.free[c]) {
    lists.free[c] = block->next;
    return block;
  }
  const std::size_t size = (c + 1) * granule;
  if (lists.slab_left < size) {
    // What is left of the old slab (less than one block) stays unused.
    lists.slab = static_cast<char*>(::operator new(slab_bytes));
    lists.slab_left = slab_bytes;
  }
  char* const block = lists.slab;
  lists.slab += size;
  lists.slab_left -= size;
  return block;
}

void give_back_small_block(void* block, std::size_t bytes) noexcept {
  if (!block) return;
  if (!pooled_size(bytes)) {
    ::operator delete(block);
    return;
  }
  block_lists& lists = t_lists;
  const std::size_t c = class_of(bytes);
  auto* const freed = static_cast<free_block*>(block);
  freed->next = lists.free[c];
  lists.free[c] = freed;
}

}  // namespace hm
