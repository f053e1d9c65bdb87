#pragma once
// Reads the tokens of a record, its texts as well as its numbers, with one
// cursor over a text reader's buffer. A record of a module's text files is a
// few words and numbers, and a read call per token (each finding the buffer
// and the position again, through a virtual call, and each text copied into
// a string of its own first) cost more than the record's own making.
//
// A text goes from the buffer straight into a record_text_writer's chunk, and
// a short decimal is converted as it is scanned. Whatever the plain scans do
// not take (a quoted token, a keyword check under the reader's verify_next,
// the end of the data, a number in another form) goes through the reader's
// own read, so every value and every error is the reader's. As with
// text_numbers, nothing else may read from the reader while the cursor lives;
// it hands the position back as it ends (and before any read of the reader's
// own).
#include <string_view>

#include "engine/core/blank_scan.h"
#include "engine/core/text/record_text.h"
#include "engine/core/stream.h"

namespace hm {

class text_cursor : public text_numbers {
 public:
  explicit text_cursor(text_reader& reader) : text_numbers(reader) {}

  // A number as the reader's read_float reads it.
  float read_float() {
    double value = 0.0;
    if (text_ && at_ < end_) {
      if (const char* const next = scan_plain_decimal(at_, end_, value)) {
        at_ = next;
        return static_cast<float>(value);
      }
    }
    return slow_float();
  }

  // The next token as the reader's read_string reads it, written into the
  // writer's chunk; read_spaced_text with its underscores read as blanks.
  // Always inline, as the writer's copy is: a text handed back through
  // memory is read back before its stores have landed.
  [[gnu::always_inline]] record_text read_text(record_text_writer& texts) {
    std::string_view token;
    return plain_token(token) ? texts.copy(token) : texts.copy(slow_token());
  }
  [[gnu::always_inline]] record_text read_spaced_text(record_text_writer& texts) {
    std::string_view token;
    return plain_token(token) ? texts.copy_spaced(token) : texts.copy_spaced(slow_token());
  }

  // The next token into a string, as the reader's read_string reads it (a
  // keyword check under verify_next included).
  void read_string(ruv_string& text) {
    std::string_view token;
    if (!plain_token(token)) return slow_string(text);
    text.clear();
    text.append_chars(token.data(), static_cast<int>(token.size()));
  }

  // A count of zero ("0", or any whole number the 32-bit rule reads as 0)
  // taken: true with the cursor past it. False, with nothing moved, for any
  // other token, which the caller then reads with its own checks.
  bool take_zero_count() {
    std::uint64_t value = 0;
    const char* const before = at_;
    if (scan(true, int_rule_characters, value) && static_cast<std::uint32_t>(value) == 0) return true;
    at_ = before;
    return false;
  }

 private:
  // An unquoted token at the cursor: true with the token in place and the
  // cursor past it; false with nothing moved.
  bool plain_token(std::string_view& token) {
    if (!text_ || reader_.verify_next) return false;
    const char* p = at_;
    while (p < end_ && static_cast<unsigned char>(*p) < 33) ++p;
    if (p == end_ || *p == '"') return false;
    // The zero byte after the data is a blank: the scan stops by it.
    const char* const stop = find_blank(p, end_ + 1);
    token = std::string_view(p, static_cast<std::size_t>(stop - p));
    at_ = stop;
    return true;
  }
  // Any other token, through the reader's read_string: in place where the
  // buffer can hand it over, else in a string kept by the thread that the
  // next such read overwrites.
  std::string_view slow_token();
  // The reader's own read_float and read_string, out of line as the number
  // reads' are.
  float slow_float();
  void slow_string(ruv_string& text);
};

}  // namespace hm
