#pragma once
// Memory that many small loaded values share: the texts of records, the names
// of statement blocks and the blocks' operations. A module holds hundreds of
// thousands of them, and an allocation (and a free when the module goes) for
// each one costs more than reading it. A chunk counts the values that hold a
// part of it and goes with the last of them.
//
// The count is a plain integer, not an atomic one: an atomic count costs a
// locked instruction on every copy and every release of every text, and the
// loaded records are made, copied and dropped on the main thread only.
#include <cstddef>
#include <cstdint>
#include <utility>

namespace hm {

// One value's hold on the chunk its bytes lie in; empty for a value without
// bytes.
class chunk_hold {
 public:
  chunk_hold() = default;
  chunk_hold(const chunk_hold& other) noexcept : chunk_(other.chunk_) {
    if (chunk_) ++chunk_->holders;
  }
  chunk_hold(chunk_hold&& other) noexcept : chunk_(std::exchange(other.chunk_, nullptr)) {}
  chunk_hold& operator=(const chunk_hold& other) noexcept {
    chunk_hold copy(other);
    std::swap(chunk_, copy.chunk_);
    return *this;
  }
  chunk_hold& operator=(chunk_hold&& other) noexcept {
    chunk_hold dropped(std::move(*this));
    std::swap(chunk_, other.chunk_);
    return *this;
  }
  ~chunk_hold() {
    if (chunk_ && --chunk_->holders == 0) release(chunk_);
  }

  // A chunk of its own of `size` bytes, aligned for any scalar; *bytes points
  // at them.
  static chunk_hold make(std::size_t size, char** bytes);

 private:
  friend class chunk_writer;
  // Aligned as operator new aligns, so the bytes after it are too.
  struct alignas(alignof(std::max_align_t)) header {
    std::size_t holders;
  };
  static void release(header* chunk);
  static char* bytes_of(header* chunk) { return reinterpret_cast<char*>(chunk + 1); }

  header* chunk_ = nullptr;
};

// Places values side by side in chunks it shares with them. The chunks grow
// from a small first one, so a loader that places a handful of values holds
// little, and one that places thousands allocates once per chunk; a value
// longer than the largest chunk gets a chunk of its own size.
class chunk_writer {
 public:
  // Room for `size` bytes at a multiple of `align` (a power of two up to that
  // of any scalar); `hold` then holds its chunk. `size` 0 gives null and an
  // empty hold.
  char* place(std::size_t size, std::size_t align, chunk_hold& hold) {
    // Inline for the common case of room in the current chunk: a loader
    // places several values per record.
    const std::size_t at = (used_ + align - 1) & ~(align - 1);
    if (size == 0 || !bytes_ || at > size_ || size_ - at < size) return place_in_new_chunk(size, hold);
    used_ = at + size;
    hold = current_;
    return bytes_ + at;
  }

 private:
  char* place_in_new_chunk(std::size_t size, chunk_hold& hold);

  static constexpr std::size_t first_chunk_size = 512;
  static constexpr std::size_t largest_chunk_size = 64 * 1024;

  chunk_hold current_;
  char* bytes_ = nullptr;
  std::size_t size_ = 0;
  std::size_t used_ = 0;
};

}  // namespace hm
