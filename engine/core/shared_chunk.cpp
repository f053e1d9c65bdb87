#include "engine/core/shared_chunk.h"

#include <algorithm>
#include <new>

namespace hm {

chunk_hold chunk_hold::make(std::size_t size, char** bytes) {
  chunk_hold hold;
  hold.chunk_ = new (::operator new(sizeof(header) + size)) header{1};
  *bytes = bytes_of(hold.chunk_);
  return hold;
}

void chunk_hold::release(header* chunk) { ::operator delete(chunk); }

char* chunk_writer::place(std::size_t size, std::size_t align, chunk_hold& hold) {
  if (size == 0) {
    hold = chunk_hold();
    return nullptr;
  }
  std::size_t at = (used_ + align - 1) & ~(align - 1);
  if (!bytes_ || at > size_ || size_ - at < size) {
    // The next chunk is twice the last, up to the largest size; a longer value
    // gets a chunk of its own length.
    const std::size_t grown = bytes_ ? std::min(size_ * 2, largest_chunk_size) : first_chunk_size;
    size_ = std::max(grown, size);
    current_ = chunk_hold::make(size_, &bytes_);
    at = 0;
  }
  used_ = at + size;
  hold = current_;
  return bytes_ + at;
}

}  // namespace hm
