#include "engine/core/text/record_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hm {

namespace {

// Every underscore of a word of bytes turned into a blank, and no other byte:
// the high bit of each byte that was an underscore, and of no other, marks it
// (no byte's sum carries into the next).
std::uint64_t spaced_word(std::uint64_t word) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t low_bits = 0x7F7F7F7F7F7F7F7Fu;
  const std::uint64_t diff = word ^ (ones * static_cast<unsigned char>('_'));
  const std::uint64_t found = ~(((diff & low_bits) + low_bits) | diff | low_bits);
  return word ^ ((found >> 7) * static_cast<unsigned char>('_' ^ ' '));
}

template <class Word, bool spaced>
void copy_word(char* out, const char* in) {
  Word word;
  std::memcpy(&word, in, sizeof word);
  if constexpr (spaced) word = static_cast<Word>(spaced_word(word));
  std::memcpy(out, &word, sizeof word);
}

// The text copied in one pass, its underscores turned on the way when spaced:
// a turn over the bytes just copied waited on the copy's stores. A short
// text, as most are, goes as two words that overlap where it is not a
// multiple of their size, with no call and no loop.
template <bool spaced>
void copy_bytes(char* out, const char* in, std::size_t size) {
  if (size >= 16) {
    const char* const last = in + size - 16;
    for (;;) {
#if defined(__SSE2__)
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
      if constexpr (spaced) {
        const __m128i underscores = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('_'));
        bytes = _mm_xor_si128(bytes, _mm_and_si128(underscores, _mm_set1_epi8('_' ^ ' ')));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
#else
      copy_word<std::uint64_t, spaced>(out, in);
      copy_word<std::uint64_t, spaced>(out + 8, in + 8);
#endif
      if (in == last) return;
      // The last step overlaps the one before it rather than running past.
      const std::size_t step = static_cast<std::size_t>(std::min<std::ptrdiff_t>(16, last - in));
      in += step;
      out += step;
    }
  }
  if (size >= 8) {
    copy_word<std::uint64_t, spaced>(out, in);
    copy_word<std::uint64_t, spaced>(out + size - 8, in + size - 8);
  } else if (size >= 4) {
    copy_word<std::uint32_t, spaced>(out, in);
    copy_word<std::uint32_t, spaced>(out + size - 4, in + size - 4);
  } else {
    for (std::size_t i = 0; i < size; ++i) out[i] = spaced && in[i] == '_' ? ' ' : in[i];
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

record_text record_text_writer::copy_joined(std::string_view head, std::string_view tail) {
  if (head.empty()) return copy(tail);
  chunk_hold hold;
  char* const start = chunks_.place(head.size() + tail.size() + 1, 1, hold);
  copy_bytes<false>(start, head.data(), head.size());
  copy_text(start + head.size(), tail, false);
  return record_text(std::move(hold), std::string_view(start, head.size() + tail.size()));
}

void record_text_writer::copy_text(char* out, std::string_view text, bool spaced) {
  if (spaced) {
    copy_bytes<true>(out, text.data(), text.size());
  } else {
    copy_bytes<false>(out, text.data(), text.size());
  }
  out[text.size()] = 0;
}

}  // namespace hm
