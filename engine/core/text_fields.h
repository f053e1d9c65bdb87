#pragma once
// Reads the fields of a record (words, whole numbers, decimals) from a text
// reader with one cursor over its buffer. A record of a dozen fields read with
// a call per field found the buffer and the position again for each, and copied
// each decimal's token before converting it; the cursor takes the common
// tokens in place and leaves everything else to the reader's own reads, so
// every value and every error is the reader's. Nothing else may read from the
// reader while the cursor lives; it hands the position back as it ends, and
// before any read it leaves to the reader.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/record_text.h"
#include "engine/core/ruv_string.h"
#include "engine/core/stream.h"

namespace hm {

// The read_float rule's short decimal, in place: from p (at a token
// character), an optional '-', at most 15 digits with at most one '.' among or
// around them, ended by a blank or the zero byte after the data. The digits as
// a whole number and the power of ten are both exact doubles, so one division
// rounds once, as the reader's conversion does. Returns where the token ends,
// or null for any other token (left to the reader).
inline const char* scan_short_decimal(const char* at, float& value) {
  static constexpr double powers_of_ten[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const auto* p = reinterpret_cast<const unsigned char*>(at);
  const bool negative = *p == '-';
  p += negative;
  // The whole part and the fraction in two runs of digits; a token of more
  // digits wraps the sum but is refused below before it is used.
  const unsigned char* const whole = p;
  std::uint64_t digits = 0;
  for (unsigned digit; (digit = static_cast<unsigned>(*p) - '0') < 10u; ++p) digits = digits * 10u + digit;
  std::ptrdiff_t digit_count = p - whole;
  std::ptrdiff_t after_point = 0;
  if (*p == '.') {
    const unsigned char* const fraction = ++p;
    for (unsigned digit; (digit = static_cast<unsigned>(*p) - '0') < 10u; ++p) digits = digits * 10u + digit;
    after_point = p - fraction;
    digit_count += after_point;
  }
  if (digit_count == 0 || digit_count > 15 || *p >= 33) return nullptr;
  const double magnitude = static_cast<double>(digits) / powers_of_ten[after_point];
  value = static_cast<float>(negative ? -magnitude : magnitude);
  return reinterpret_cast<const char*>(p);
}

class text_fields {
 public:
  explicit text_fields(text_reader& reader) : reader_(reader) { fetch(); }
  ~text_fields() { commit(); }
  text_fields(const text_fields&) = delete;
  text_fields& operator=(const text_fields&) = delete;

  // The common token in place, inline; any other token through an out-of-line
  // call to the reader's own read.
  std::int32_t read_int() {
    std::uint64_t value = 0;
    if (scan(true, int_rule_characters, value)) [[likely]]
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    return read_int_slowly();
  }
  std::uint32_t read_u32() {
    std::uint64_t value = 0;
    if (scan(true, int_rule_characters, value)) [[likely]]
      return static_cast<std::uint32_t>(value);
    return read_u32_slowly();
  }
  std::int64_t read_i64() {
    std::uint64_t value = 0;
    if (scan(true, INT_MAX, value)) [[likely]]
      return static_cast<std::int64_t>(value);
    return read_i64_slowly();
  }
  std::uint64_t read_u64() {
    std::uint64_t value = 0;
    if (scan(false, INT_MAX, value)) [[likely]]
      return value;
    return read_u64_slowly();
  }
  float read_float() {
    float value = 0.0f;
    if (const char* token = token_start()) [[likely]] {
      if (const char* next = scan_short_decimal(token, value)) [[likely]] {
        at_ = next;
        return value;
      }
    }
    return read_float_slowly();
  }

  // The next word, as read_string reads it, written into the writer's
  // chunks; read_spaced_text with its underscores read as blanks.
  record_text read_text(record_text_writer& texts) {
    const std::string_view word = next_word();
    return word.data() ? texts.copy(word) : read_text_slowly(texts, false);
  }
  record_text read_spaced_text(record_text_writer& texts) {
    const std::string_view word = next_word();
    return word.data() ? texts.copy_spaced(word) : read_text_slowly(texts, true);
  }
  // The next word into a string, as read_string reads it.
  void read_string(ruv_string& text) {
    const std::string_view word = next_word();
    if (!word.data()) return slow([&] { reader_.read_string(text); });
    text.clear();
    text.append_chars(word.data(), static_cast<int>(word.size()));
  }

  // A count of zero ("0", or any whole number the 32-bit rule reads as 0)
  // taken: true with the position past it. False, with nothing moved, for any
  // other token, which the caller then reads with its own checks.
  bool take_zero_count() {
    std::uint64_t value = 0;
    const char* const before = at_;
    if (scan(true, int_rule_characters, value) && static_cast<std::uint32_t>(value) == 0) return true;
    at_ = before;
    return false;
  }

  // Puts the reader's position where the cursor stands.
  void commit() {
    if (text_) reader_.buffer.set_read_position(static_cast<int>(at_ - text_));
  }

 private:
  void fetch() {
    text_ = reader_.buffer.data();
    end_ = text_ ? text_ + reader_.buffer.length() : nullptr;
    at_ = text_ ? text_ + std::max(reader_.buffer.read_position(), 0) : nullptr;
    if (at_ > end_) at_ = end_;
  }
  // Past the blanks to the next token's first character; null (nothing
  // moved) at the end of the data.
  const char* token_start() {
    if (!text_) return nullptr;
    const char* p = at_;
    while (p < end_ && static_cast<unsigned char>(*p) < 33) ++p;
    if (p == end_) return nullptr;
    at_ = p;
    return p;
  }
  bool scan(bool with_sign, int digit_limit, std::uint64_t& value) {
    if (!text_ || at_ >= end_) return false;
    const char* next = scan_plain_number(at_, end_, with_sign, digit_limit, value);
    if (!next) return false;
    at_ = next;
    return true;
  }
  // An unquoted word in place, the position past it; an empty view with a
  // null data pointer for what the reader must read (a quoted word, the end
  // of the data, a keyword check).
  std::string_view next_word() {
    if (reader_.verify_next) return {};
    const char* const start = token_start();
    if (!start || *start == '"') return {};
    const char* const p = word_end(start);
    at_ = p;
    return std::string_view(start, static_cast<std::size_t>(p - start));
  }
  // The first blank at or after p: sixteen bytes at a time while they lie
  // inside the data and its zero byte, then byte by byte up to that byte.
  const char* word_end(const char* p) const {
#if defined(__SSE2__)
    const __m128i highest_blank = _mm_set1_epi8(32);
    while (end_ + 1 - p >= 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      // A byte is a blank when the unsigned minimum of it and 32 is itself.
      const int blanks = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, highest_blank), bytes));
      if (blanks != 0) return p + __builtin_ctz(static_cast<unsigned>(blanks));
      p += 16;
    }
#endif
    while (static_cast<unsigned char>(*p) >= 33) ++p;
    return p;
  }
  record_text read_text_slowly(record_text_writer& texts, bool spaced);
  std::int32_t read_int_slowly();
  std::uint32_t read_u32_slowly();
  std::int64_t read_i64_slowly();
  std::uint64_t read_u64_slowly();
  float read_float_slowly();
  // A read the reader makes itself. If it ends in a fatal error that is
  // caught, the reader keeps the position the error left.
  template <class Read>
  void slow(Read read) {
    commit();
    text_ = nullptr;
    read();
    fetch();
  }

  text_reader& reader_;
  const char* text_ = nullptr;
  const char* end_ = nullptr;
  const char* at_ = nullptr;
};

}  // namespace hm
