#include "engine/core/record_text.h"

#include <cstring>

namespace hm {

record_text::record_text(const char* text) : record_text(std::string_view(text ? text : "")) {}

record_text::record_text(std::string_view text) {
  if (text.empty()) return;
  char* bytes = nullptr;
  storage_ = chunk_hold::make(text.size() + 1, &bytes);
  std::memcpy(bytes, text.data(), text.size());
  bytes[text.size()] = 0;
  text_ = std::string_view(bytes, text.size());
}

record_text::record_text(const ruv_string& text) : record_text(text.view()) {}

record_text record_text_writer::write(std::string_view text, bool spaced) {
  if (text.empty()) return record_text();
  chunk_hold hold;
  char* const start = chunks_.place(text.size() + 1, 1, hold);
  if (spaced) {
    for (std::size_t i = 0; i < text.size(); ++i) start[i] = text[i] == '_' ? ' ' : text[i];
  } else {
    std::memcpy(start, text.data(), text.size());
  }
  start[text.size()] = 0;
  return record_text(std::move(hold), std::string_view(start, text.size()));
}

}  // namespace hm
