#include "engine/core/record_text.h"

#include <algorithm>
#include <cstring>

namespace hm {

record_text::record_text(const char* text) : record_text(std::string_view(text ? text : "")) {}

record_text::record_text(std::string_view text) {
  if (text.empty()) return;
  std::shared_ptr<char[]> storage(new char[text.size() + 1]);
  std::memcpy(storage.get(), text.data(), text.size());
  storage[text.size()] = 0;
  text_ = std::string_view(storage.get(), text.size());
  storage_ = std::move(storage);
}

record_text::record_text(const ruv_string& text) : record_text(text.view()) {}

record_text record_text_writer::write(std::string_view text, bool spaced) {
  if (text.empty()) return record_text();
  const std::size_t room = text.size() + 1;
  if (!chunk_ || chunk_size_ - used_ < room) {
    // The next chunk is twice the last, up to the largest size; a longer text
    // gets a chunk of its own length.
    chunk_size_ = std::max(chunk_ ? std::min(chunk_size_ * 2, largest_chunk_size) : first_chunk_size, room);
    chunk_.reset(new char[chunk_size_]);
    used_ = 0;
  }
  char* const start = chunk_.get() + used_;
  if (spaced) {
    for (std::size_t i = 0; i < text.size(); ++i) start[i] = text[i] == '_' ? ' ' : text[i];
  } else {
    std::memcpy(start, text.data(), text.size());
  }
  start[text.size()] = 0;
  used_ += room;
  return record_text(chunk_, std::string_view(start, text.size()));
}

}  // namespace hm
