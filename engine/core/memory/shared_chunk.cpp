#include "engine/core/memory/shared_chunk.h"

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

char* chunk_writer::place_in_new_chunk(std::size_t size, chunk_hold& hold) {
  if (size == 0) {
    hold = chunk_hold();
    return nullptr;
  }
  // The next chunk is twice the last, up to the largest size; a longer value
  // gets a chunk of its own length.
  const std::size_t grown = bytes_ ? std::min(size_ * 2, largest_chunk_size) : first_chunk_size;
  size_ = std::max(grown, size);
  current_ = chunk_hold::make(size_, &bytes_);
  used_ = size;
  hold = current_;
  return bytes_;
}

}  // namespace hm
