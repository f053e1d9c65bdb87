/*
 * Makes block names: a constructor copies its text into a chunk of its own, while join lays the
 * parts end to end in the writer's shared chunks.
 */
#include "script/block_name.h"

#include <cstring>

#include "engine/core/ruv_string.h"

namespace hm {

block_name::block_name(const char* text) : block_name(std::string_view(text ? text : "")) {}

block_name::block_name(std::string_view text) {
  // An empty text keeps the default empty storage and view, so no chunk is made.
  if (text.empty()) return;
  char* bytes = nullptr;
  storage_ = chunk_hold::make(text.size(), &bytes);
  std::memcpy(bytes, text.data(), text.size());
  text_ = std::string_view(bytes, text.size());
}

block_name::block_name(const ruv_string& text) : block_name(text.view()) {}

block_name block_name_writer::join(std::initializer_list<std::string_view> parts) {
  std::size_t length = 0;
  for (std::string_view part : parts) length += part.size();
  // No parts, or only empty ones, give the default empty name and place nothing in a chunk.
  if (length == 0) return block_name();
  chunk_hold hold;
  char* const start = chunks_.place(length, 1, hold);
  char* out = start;
  for (std::string_view part : parts) {
    if (!part.empty()) std::memcpy(out, part.data(), part.size());
    out += part.size();
  }
  return block_name(std::move(hold), std::string_view(start, length));
}

}  // namespace hm
