#pragma once
// Blocks of up to small_block_limit bytes for the many small pieces loaded
// records hold or are: most records that have triggers have one or two, and
// a table of scenes holds each scene apart; each piece's allocation and free
// through the C library cost more than reading the record (a free of
// thousands of them also made the library sort its fast lists into its bins
// on the next large free). A freed block waits on a list
// of its size for the next array of that size; the slabs the blocks are cut
// from stay with the thread that made them, so a module loaded again reuses
// what the last one gave back.
//
// Each thread has its lists. A block freed on another thread than the one it
// came from joins that thread's list, which is sound since no slab is ever
// returned. Larger arrays go to the usual operator new. Under the address
// sanitizer every block does, so that it still sees each array's bounds and
// its use after free.
#include <cstddef>

namespace hm {

inline constexpr std::size_t small_block_limit = 512;

// Room for `bytes` bytes, aligned to 16; throws std::bad_alloc as operator new.
void* take_small_block(std::size_t bytes);
// Gives back a block take_small_block gave for the same byte count.
void give_back_small_block(void* block, std::size_t bytes) noexcept;

// An allocator for containers of small records, drawing on the blocks above.
// It has no state: any two compare equal, so containers move and swap their
// arrays as with the standard allocator.
template <class T>
struct small_block_allocator {
  static_assert(alignof(T) <= 16, "small blocks are aligned to 16 bytes");
  using value_type = T;

  small_block_allocator() noexcept = default;
  template <class U>
  small_block_allocator(const small_block_allocator<U>&) noexcept {}

  T* allocate(std::size_t n) { return static_cast<T*>(take_small_block(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { give_back_small_block(p, n * sizeof(T)); }

  template <class U>
  bool operator==(const small_block_allocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace hm
