// The text form of the streams: blank-separated tokens.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/read_place.h"
#include "engine/core/stream.h"
#include "platform/fs.h"

namespace hm {
namespace {

// The 32-bit rule: no digit check, at most 15 characters after the sign, stops at
// a byte of 128 and above. Wraps like the 32-bit arithmetic it stands for.
std::uint32_t parse_int_rule(std::string_view token) {
  const auto* text = reinterpret_cast<const unsigned char*>(token.data());
  const int length = static_cast<int>(token.size());
  int i = 0;
  bool negative = false;
  if (length > 0 && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    i = 1;
  }
  std::uint32_t value = 0;
  for (int taken = 0; taken < int_rule_characters && i < length; ++taken, ++i) {
    const unsigned char c = text[i];
    if (c == 0 || c >= 128) break;
    value = value * 10u + static_cast<std::uint32_t>(static_cast<int>(c) - '0');
  }
  return negative ? 0u - value : value;
}

// The 64-bit rule: every character weighted by its power of ten from the last one
// backwards (the same sum as accumulating from the front), with no digit check.
std::uint64_t parse_64_rule(std::string_view token, bool with_sign) {
  const auto* text = reinterpret_cast<const unsigned char*>(token.data());
  const int length = static_cast<int>(token.size());
  int i = 0;
  bool negative = false;
  if (length > 0 && text[0] == '+') {
    i = 1;
  } else if (with_sign && length > 0 && text[0] == '-') {
    negative = true;
    i = 1;
  }
  std::uint64_t value = 0;
  for (; i < length; ++i) value = value * 10u + static_cast<std::uint64_t>(static_cast<int>(text[i]) - '0');
  return negative ? 0u - value : value;
}

// strtol stops at the byte after the token (see ruv_string::read_token_view), so
// it runs on the buffer in place.
int token_as_int(std::string_view token) { return static_cast<int>(std::strtol(token.data(), nullptr, 10)); }

// A token that can stand for a whole number: an optional sign, then digits
// only (the rules above then wrap it as the 32- or 64-bit arithmetic would).
// A '+' is read as the sign a person writes ("+7" is 7), as the float read
// takes it, where the character rule would make -43 of it.
bool is_whole_number(std::string_view token) {
  std::size_t i = (!token.empty() && (token[0] == '-' || token[0] == '+')) ? 1 : 0;
  if (i == token.size()) return false;
  for (; i < token.size(); ++i) {
    if (token[i] < '0' || token[i] > '9') return false;
  }
  return true;
}

// A token strtod and from_chars read alike: an optional '-', then a digit or
// a '.'. Infinities, NaNs, hexadecimal and '+' forms keep strtod alone.
bool is_plain_decimal(std::string_view token) {
  std::size_t i = (!token.empty() && token[0] == '-') ? 1 : 0;
  return i < token.size() && ((token[i] >= '0' && token[i] <= '9') || token[i] == '.');
}

}  // namespace

bool text_stream::take_plain_number(bool with_sign, int digit_limit, std::uint64_t& value) {
  const char* const text = buffer.data();
  if (!text) return false;
  const int position = std::max(buffer.read_position(), 0);
  if (position >= buffer.length()) return false;
  const char* const next = scan_plain_number(text + position, text + buffer.length(), with_sign, digit_limit, value);
  if (!next) return false;
  buffer.set_read_position(static_cast<int>(next - text));
  return true;
}

int read_line(const stream& s) {
  if (dynamic_cast<const text_stream*>(&s) == nullptr) return 0;
  const std::string_view text = s.buffer.view();
  std::size_t at = std::min(static_cast<std::size_t>(std::max(s.buffer.read_position(), 0)), text.size());
  // Back over the blanks after the last token: its own line, not the next.
  while (at > 0 && static_cast<unsigned char>(text[at - 1]) < 33) --at;
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

std::string read_place(const stream& s) {
  const int line = read_line(s);
  if (line <= 0) return {};
  return " (" + std::string(s.name.view()) + ", line " + std::to_string(line) + ")";
}

std::string file_and_line(const stream& s) {
  const int line = read_line(s);
  if (line <= 0) return std::string(s.name.view());
  return std::string(s.name.view()) + ", line " + std::to_string(line);
}

marked_record find_marked_record(const stream& s) {
  marked_record found;
  if (s.record_start < 0 || dynamic_cast<const text_stream*>(&s) == nullptr) return found;
  const std::string_view text = s.buffer.view();
  std::size_t at = std::min(static_cast<std::size_t>(s.record_start), text.size());
  while (at < text.size() && static_cast<unsigned char>(text[at]) < 33) ++at;
  if (at == text.size()) return found;
  found.line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
  std::size_t end = at;
  while (end < text.size() && static_cast<unsigned char>(text[end]) >= 33) ++end;
  // A record that opens with its id is named by it; one that opens with a
  // number (a trigger's interval) only by its line.
  const char first = text[at];
  if ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z') || first == '_')
    found.name = std::string(text.substr(at, std::min<std::size_t>(end - at, 60)));
  return found;
}

std::string_view text_stream::next_number_token(const char* expected) {
  const std::string_view token = next_token();
  if (!is_whole_number(token)) fail_not_a_number(token, expected);
  return token;
}

void text_stream::fail_not_a_number(std::string_view token, const char* expected) const {
  // The line is counted only here: reading a good file pays nothing for it.
  int line = 1;
  bool opens_line = true;
  const char* start = buffer.c_str();
  if (token.data() >= start && token.data() <= start + buffer.length()) {
    for (const char* c = start; c < token.data(); ++c) line += *c == '\n';
    for (const char* c = token.data(); c > start && c[-1] != '\n'; --c) opens_line = opens_line && static_cast<unsigned char>(c[-1]) < 33;
  }
  const std::string shown(token.substr(0, 40));
  // A word at the head of a line past the record's first, where the record
  // wants a number, that starts as the record's own id does ("itm_arrows"
  // after "itm_spear") is the next record's id: the record ran on into it
  // because a line of its own was cut short. The line to mend is the
  // record's, which the reader knows only as the line it began on. (Any
  // other word there is taken for a mistake of its own line.)
  const marked_record record = find_marked_record(*this);
  const std::size_t prefix = record.name.find('_');
  const bool next_id = prefix != std::string::npos && prefix > 0 &&
                       token.substr(0, prefix + 1) == std::string_view(record.name).substr(0, prefix + 1);
  if (record.line > 0 && record.line < line && opens_line && next_id) {
    const std::string named = record.name.empty() ? std::string() : " \"" + record.name + "\"";
    ruv_error("%s, line %d: the record%s is cut short: line %d begins with \"%s\" where %s belongs", name.c_str(),
              record.line, named.c_str(), line, shown.c_str(), expected);
  }
  ruv_error("%s, line %d: expected %s, found \"%s\"", name.c_str(), line, expected, shown.c_str());
}

void text_stream::put_text(std::string_view text) {
  append_raw(text);
  if (auto_flush) flush();
}

std::string_view text_stream::next_token() {
  std::string_view token;
  if (!buffer.read_token_view(token)) fail_end_of_file();
  return token;
}

// --- writes --------------------------------------------------------------------------------------------

stream& text_stream::write_stream(const stream& other) {
  const std::string_view bytes = other.contents();
  std::string text = std::to_string(bytes.size());
  text += "  ";
  text.append(bytes);
  put_text(text);
  return *this;
}

stream& text_stream::write_float(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f ", static_cast<double>(value));
  put_text(text);
  return *this;
}

stream& text_stream::write_bool(bool value) {
  put_text(value ? "1 " : "0 ");
  return *this;
}

stream& text_stream::write_u64(std::uint64_t value) {
  put_text(std::to_string(value) + " ");
  return *this;
}

stream& text_stream::write_i64(std::int64_t value) {
  // The magnitude as unsigned, so the most negative value writes correctly.
  const std::uint64_t magnitude = value < 0 ? 0u - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  put_text((value < 0 ? "-" : "") + std::to_string(magnitude) + " ");
  return *this;
}

stream& text_stream::write_u32(std::uint32_t value) {
  // Stored files hold these as signed decimals: 2^31 and above appear negative.
  put_text(std::to_string(static_cast<std::int32_t>(value)) + " ");
  return *this;
}

stream& text_stream::write_int(std::int32_t value) {
  put_text(std::to_string(value) + " ");
  return *this;
}

stream& text_stream::write_char(char value) {
  put_text(std::to_string(static_cast<unsigned char>(value)) + " ");
  return *this;
}

stream& text_stream::write_cstr(const char* text) {
  std::string out = text ? text : "";
  out += ' ';
  put_text(out);
  return *this;
}

stream& text_stream::write_string(const ruv_string& text) {
  std::string out(text.view());
  out += ' ';
  put_text(out);
  return *this;
}

// --- reads ---------------------------------------------------------------------------------------------

stream& text_stream::read_stream(stream& target) {
  const std::int32_t length = static_cast<std::int32_t>(parse_int_rule(next_number_token("a length")));
  // The writer puts two blanks between the length and the data.
  char separator[2];
  take_bytes(separator, 2);
  if (separator[0] != ' ' || separator[1] != ' ') ruv_error("format broken");
  if (length < 0 || length > remaining()) {
    ruv_error("Invalid stream length %d while reading file: %s", length, name.c_str());
  }
  target.clear();
  std::string bytes(static_cast<std::size_t>(length), '\0');
  take_bytes(bytes.data(), length);
  target.append_raw(bytes);
  return *this;
}

stream& text_stream::read_float(float& value) {
  // The common short decimal in one pass (the module's scripts give every
  // script such an interval, and the full conversion cost more than the rest
  // of the line).
  if (const char* const text = buffer.data()) {
    const int position = std::max(buffer.read_position(), 0);
    double exact = 0.0;
    const char* const next =
        position < buffer.length() ? scan_plain_decimal(text + position, text + buffer.length(), exact) : nullptr;
    if (next) {
      buffer.set_read_position(static_cast<int>(next - text));
      value = static_cast<float>(exact);
      return *this;
    }
  }
  // Any other token in place, as token_as_int does; the whole token must be
  // the number.
  const std::string_view token = next_token();
  if (is_plain_decimal(token)) {
    // Both round the decimal to the nearest double; from_chars does it without
    // the locale's lookups. What it does not take whole goes to strtod.
    double exact = 0.0;
    const std::from_chars_result got = std::from_chars(token.data(), token.data() + token.size(), exact);
    if (got.ec == std::errc() && got.ptr == token.data() + token.size()) {
      value = static_cast<float>(exact);
      return *this;
    }
  }
  char* end = nullptr;
  value = static_cast<float>(std::strtod(token.data(), &end));
  const bool whole = !token.empty() && !std::isspace(static_cast<unsigned char>(token[0])) &&
                     end == token.data() + token.size();
  if (!whole) fail_not_a_number(token, "a number");
  return *this;
}

stream& text_stream::read_bool(bool& value) {
  value = token_as_int(next_number_token("a number")) != 0;
  return *this;
}

stream& text_stream::read_u32(std::uint32_t& value) {
  std::uint64_t plain = 0;
  if (take_plain_number(true, int_rule_characters, plain)) {
    value = static_cast<std::uint32_t>(plain);
    return *this;
  }
  value = parse_int_rule(next_number_token("a number"));
  return *this;
}

stream& text_stream::read_u64(std::uint64_t& value) {
  if (take_plain_number(false, INT_MAX, value)) return *this;
  value = parse_64_rule(next_number_token("a number"), false);
  return *this;
}

stream& text_stream::read_i64(std::int64_t& value) {
  std::uint64_t plain = 0;
  if (take_plain_number(true, INT_MAX, plain)) {
    value = static_cast<std::int64_t>(plain);
    return *this;
  }
  value = static_cast<std::int64_t>(parse_64_rule(next_number_token("a number"), true));
  return *this;
}

stream& text_stream::read_int(std::int32_t& value) {
  std::uint64_t plain = 0;
  if (take_plain_number(true, int_rule_characters, plain)) {
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(plain));
    return *this;
  }
  value = static_cast<std::int32_t>(parse_int_rule(next_number_token("a number")));
  return *this;
}

stream& text_stream::read_quantity(std::int32_t& value) {
  std::uint64_t plain = 0;
  const int before = buffer.read_position();
  if (take_plain_number(true, int_rule_characters, plain)) {
    const auto signed_value = static_cast<std::int64_t>(plain);
    if (signed_value >= INT32_MIN && signed_value <= INT32_MAX) {
      value = static_cast<std::int32_t>(signed_value);
      return *this;
    }
    buffer.set_read_position(before);
  }
  std::string_view token = next_number_token(quantity_expected);
  std::string_view digits = token;
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  std::int32_t exact = 0;
  const std::from_chars_result got = std::from_chars(digits.data(), digits.data() + digits.size(), exact);
  if (got.ec != std::errc() || got.ptr != digits.data() + digits.size()) fail_not_a_number(token, quantity_expected);
  value = exact;
  return *this;
}

void read_quantity(stream& s, std::int32_t& value) {
  if (auto* text = dynamic_cast<text_stream*>(&s))
    text->read_quantity(value);
  else
    s.read_int(value);
}

stream& text_stream::read_char(char& value) {
  value = static_cast<char>(token_as_int(next_number_token("a number")) & 0xFF);
  return *this;
}

stream& text_stream::read_string(ruv_string& text) {
  if (verify_next) {
    // A keyword check: the file must hold what the caller already has.
    verify_next = 0;
    if (next_token() != text.view()) ruv_error("format broken");
    return *this;
  }
  if (!buffer.skip_blanks()) fail_end_of_file();
  buffer.read_token(text);
  return *this;
}

// --- the number cursor's general path -------------------------------------------------------------

std::int32_t text_numbers::slow_int() {
  std::int32_t read = 0;
  slow([&] { reader_.read_int(read); });
  return read;
}

std::uint32_t text_numbers::slow_u32() {
  std::uint32_t read = 0;
  slow([&] { reader_.read_u32(read); });
  return read;
}

std::int64_t text_numbers::slow_i64() {
  std::int64_t read = 0;
  slow([&] { reader_.read_i64(read); });
  return read;
}

std::uint64_t text_numbers::slow_u64() {
  std::uint64_t read = 0;
  slow([&] { reader_.read_u64(read); });
  return read;
}

std::int32_t text_numbers::slow_quantity() {
  std::int32_t read = 0;
  slow([&] { reader_.read_quantity(read); });
  return read;
}

}  // namespace hm
