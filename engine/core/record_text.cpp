#include "engine/core/record_text.h"

#include <cstdint>
#include <cstring>

namespace hm {

namespace {

// Eight bytes at a time: the spaced texts are the longest tokens of the files
// that hold them.
void underscores_to_blanks(char* text, std::size_t size) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t low_bits = 0x7F7F7F7F7F7F7F7Fu;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text + i, 8);
    const std::uint64_t diff = word ^ (ones * static_cast<unsigned char>('_'));
    // The high bit of each byte that was an underscore, and of no other: no
    // byte's sum carries into the next.
    const std::uint64_t found = ~(((diff & low_bits) + low_bits) | diff | low_bits);
    if (found == 0) continue;
    word ^= (found >> 7) * static_cast<unsigned char>('_' ^ ' ');
    std::memcpy(text + i, &word, 8);
  }
  for (; i < size; ++i) {
    if (text[i] == '_') text[i] = ' ';
  }
}

}  // namespace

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
  std::memcpy(start, text.data(), text.size());
  if (spaced) underscores_to_blanks(start, text.size());
  start[text.size()] = 0;
  return record_text(std::move(hold), std::string_view(start, text.size()));
}

}  // namespace hm
