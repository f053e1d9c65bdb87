#include "script/block_name.h"

#include <algorithm>
#include <cstring>

#include "engine/core/ruv_string.h"

namespace hm {
namespace {

std::shared_ptr<const char[]> copy_of(std::string_view text) {
  if (text.empty()) return nullptr;
  std::shared_ptr<char[]> storage(new char[text.size()]);
  std::memcpy(storage.get(), text.data(), text.size());
  return storage;
}

}  // namespace

block_name::block_name(const char* text) : block_name(std::string_view(text ? text : "")) {}

block_name::block_name(std::string_view text) : storage_(copy_of(text)) {
  if (storage_) text_ = std::string_view(storage_.get(), text.size());
}

block_name::block_name(const ruv_string& text) : block_name(text.view()) {}

block_name block_name_writer::join(std::initializer_list<std::string_view> parts) {
  std::size_t length = 0;
  for (std::string_view part : parts) length += part.size();
  if (length == 0) return block_name();
  if (!chunk_ || chunk_size_ - used_ < length) {
    // The next chunk is twice the last, up to the largest size; a longer name
    // gets a chunk of its own length.
    chunk_size_ = std::max(chunk_ ? std::min(chunk_size_ * 2, largest_chunk_size) : first_chunk_size, length);
    chunk_.reset(new char[chunk_size_]);
    used_ = 0;
  }
  char* const start = chunk_.get() + used_;
  char* out = start;
  for (std::string_view part : parts) {
    if (!part.empty()) std::memcpy(out, part.data(), part.size());
    out += part.size();
  }
  used_ += length;
  return block_name(chunk_, std::string_view(start, length));
}

}  // namespace hm
