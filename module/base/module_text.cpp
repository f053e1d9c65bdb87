/*
 * Holds the shared readers for module text files: the header, record counts, texts whose
 * underscores mean blanks, and name building. The text readers take a token view straight from the
 * reader's buffer and copy it once. When the reader is checking a keyword or the buffer yields no
 * token, they fall back to the reader's own read_string, so its checks and errors still apply.
 */
#include "module/base/module_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/log.h"
#include "engine/core/read_place.h"
#include "engine/core/stream.h"

namespace hm {

// The header is three tokens: two words read into one scratch string and dropped, then the integer
// version.
std::int32_t read_module_header(text_reader& reader) {
  ruv_string word;
  reader.read_string(word);
  reader.read_string(word);
  std::int32_t version = 0;
  reader.read_int(version);
  return version;
}

std::int32_t read_record_count(text_reader& reader, const char* what, const char* owner) {
  std::int32_t count = 0;
  reader.read_int(count);
  if (count < 0) {
    ruv_error("Bad count %d of %s in %s of file %s", count, what, owner ? owner : "a record",
              file_and_line(reader).c_str());
  }
  return count;
}

std::int32_t read_record_count(text_cursor& in, const char* what, const char* owner) {
  const std::int32_t count = in.read_int();
  if (count < 0) {
    // The cursor's position goes back to the reader first, so file_and_line names the line of the
    // count.
    in.commit();
    ruv_error("Bad count %d of %s in %s of file %s", count, what, owner ? owner : "a record",
              file_and_line(in.reader()).c_str());
  }
  return count;
}

void read_spaced_string(text_reader& reader, ruv_string& text) {
  std::string_view token;
  if (reader.verify_next || !reader.buffer.read_token_view(token)) {
    // A keyword check, or the end of the data: the reader's own read says so.
    reader.read_string(text);
    text.underscores_to_spaces();
    return;
  }
  // The token copied and its underscores turned in one pass: the texts are
  // the longest tokens of the files that hold them.
  text.clear();
  // An empty token leaves text cleared and skips the reserve.
  if (token.empty()) return;
  text.reserve_discard(static_cast<int>(token.size()));
  char* out = text.data();
  // Each character maps to one, so "Rusty_Sword" becomes "Rusty Sword" at the same length.
  for (const char c : token) *out++ = c == '_' ? ' ' : c;
  text.set_length(static_cast<int>(token.size()));
}

record_text read_record_text(text_reader& reader, record_text_writer& texts, ruv_string& scratch) {
  std::string_view token;
  if (!reader.verify_next && reader.buffer.read_token_view(token)) return texts.copy(token);
  reader.read_string(scratch);
  return texts.copy(scratch.view());
}

record_text read_spaced_record_text(text_reader& reader, record_text_writer& texts, ruv_string& scratch) {
  std::string_view token;
  if (!reader.verify_next && reader.buffer.read_token_view(token)) return texts.copy_spaced(token);
  read_spaced_string(reader, scratch);
  // The fallback already turned underscores into blanks, so a plain copy follows.
  return texts.copy(scratch.view());
}

ruv_string joined_name(std::string_view head, const ruv_string& tail) {
  ruv_string name;
  name.reserve_discard(static_cast<int>(head.size()) + tail.length());
  name.append_chars(head.data(), static_cast<int>(head.size()));
  name.append(tail);
  return name;
}

ruv_string format_name(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  va_copy(again, args);
  // The first pass only measures, and consumes args; the va_copy keeps a fresh list for the real
  // write.
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (length > 0) {
    // One more byte for the terminator vsnprintf writes, trimmed afterwards; a length of zero or
    // below leaves the text empty.
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(length));
  }
  va_end(again);
  return ruv_string(text);
}

ruv_string joined_name(std::initializer_list<std::string_view> parts) {
  std::size_t length = 0;
  for (std::string_view part : parts) length += part.size();
  ruv_string name;
  // A zero total length returns an empty name without reserving.
  if (length == 0) return name;
  name.reserve_discard(static_cast<int>(length));
  char* out = name.data();
  for (std::string_view part : parts) {
    std::memcpy(out, part.data(), part.size());
    out += part.size();
  }
  name.set_length(static_cast<int>(length));
  return name;
}

}  // namespace hm
