/*
 * A growable byte string that owns one heap buffer, with a read cursor that lets the same object
 * serve as a token source for loaders. The buffer is allocated with new[], replaced whole when it
 * grows, and freed in the destructor; a moved-from string keeps no buffer and zero length. Editing
 * calls keep the content followed by a terminator at index length_, which growth copies along and
 * the tokenizer relies on. The read cursor read_position_ is kept apart from the content: assign
 * copies it, assign_chars and read_from_file reset it to 0, and the token readers advance it.
 */
#include "engine/core/ruv_string.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/core/blank_scan.h"

namespace hm {

namespace {
// Every control byte and the space count as blanks between tokens, so tabs and line ends separate
// them too.
bool is_blank(char c) { return static_cast<unsigned char>(c) < 33; }
}  // namespace

const char* ruv_string::empty_text() {
  static const char zero[4] = {0, 0, 0, 0};
  return zero;
}

// Worked numbers: capacity 0 with n = 10 gives exactly 11; capacity 16 with n = 20 gives max(32,
// 144) = 144; capacity 1000 with n = 1001 gives 2000. The 64-bit arithmetic keeps doubling from
// wrapping, and the result is capped at the largest 32-bit value.
std::uint32_t ruv_string::grown_capacity(std::uint32_t capacity, int n) {
  const std::uint64_t needed = static_cast<std::uint64_t>(n) + 1;
  // The first buffer is exact; later ones grow geometrically with a floor of
  // 128 bytes so that appending one character at a time stays cheap.
  if (capacity == 0) return static_cast<std::uint32_t>(needed);
  std::uint64_t grown = std::max<std::uint64_t>(static_cast<std::uint64_t>(capacity) * 2,
                                                static_cast<std::uint64_t>(capacity) + 128);
  grown = std::max(grown, needed);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(grown, 0xFFFFFFFFu));
}

// --- construction and assignment ---------------------------------------------

ruv_string::ruv_string(const char* text) : ruv_string(std::string_view(text ? text : "")) {}

ruv_string::ruv_string(std::string_view text) {
  if (text.empty()) return;
  const int n = static_cast<int>(text.size());
  reserve_keep(n);
  std::memcpy(buffer_, text.data(), text.size());
  length_ = n;
  terminate();
}

ruv_string::ruv_string(const ruv_string& other) : ruv_string(other.view()) {}

ruv_string::ruv_string(ruv_string&& other) noexcept
    : read_position_(std::exchange(other.read_position_, 0)),
      buffer_(std::exchange(other.buffer_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      length_(std::exchange(other.length_, 0)) {}

ruv_string& ruv_string::operator=(const ruv_string& other) {
  assign(other);
  return *this;
}

// The other string is left with no buffer, zero length and cursor 0, as after the move
// constructor.
ruv_string& ruv_string::operator=(ruv_string&& other) noexcept {
  if (this != &other) {
    delete[] buffer_;
    read_position_ = std::exchange(other.read_position_, 0);
    buffer_ = std::exchange(other.buffer_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
    length_ = std::exchange(other.length_, 0);
  }
  return *this;
}

ruv_string& ruv_string::operator=(const char* text) {
  assign_cstr(text);
  return *this;
}

ruv_string::~ruv_string() { delete[] buffer_; }

void ruv_string::assign(const ruv_string& other) {
  if (this == &other) return;
  const int n = other.length_;
  reserve_discard(n);
  if (n > 0) std::memcpy(buffer_, other.buffer_, static_cast<std::size_t>(n));
  length_ = n;
  terminate();
  // The cursor is copied with the content, so a copy resumes reading where the source stood.
  read_position_ = other.read_position_;
}

void ruv_string::assign_cstr(const char* text) {
  if (!text) text = "";
  assign_chars(text, static_cast<int>(std::strlen(text)));
}

void ruv_string::assign_chars(const char* bytes, int n) {
  if (n < 0) n = 0;
  // Without this copy, reserve_discard would free the bytes before memcpy reads them.
  if (n > 0 && contains_pointer(bytes)) {
    // The source lies in our own buffer, which reserve_discard may free.
    ruv_string copy(std::string_view(bytes, static_cast<std::size_t>(n)));
    *this = std::move(copy);
    // Set after the move, because the move takes the copy's cursor.
    read_position_ = 0;
    return;
  }
  reserve_discard(n);
  if (n > 0) std::memcpy(buffer_, bytes, static_cast<std::size_t>(n));
  length_ = n;
  terminate();
  read_position_ = 0;
}

// --- growth --------------------------------------------------------------------

void ruv_string::reserve_keep(int n) {
  // Keeps the content and its terminator (length_ + 1 bytes), so callers may write past length_
  // into data() and then publish it with set_length.
  if (n <= 0 || capacity_ >= static_cast<std::uint64_t>(n) + 1) return;
  const std::uint32_t new_capacity = grown_capacity(capacity_, n);
  char* grown = new char[new_capacity];
  if (buffer_) {
    std::memcpy(grown, buffer_, static_cast<std::size_t>(length_) + 1);
  } else {
    grown[0] = 0;
  }
  delete[] buffer_;
  buffer_ = grown;
  capacity_ = new_capacity;
}

// Clamps to what the buffer holds: n is held to capacity_ - 1 so the terminator still fits, and a
// string without a buffer is left unchanged.
void ruv_string::set_length(int n) {
  if (!buffer_) return;
  if (n < 0) n = 0;
  if (static_cast<std::uint32_t>(n) >= capacity_) n = static_cast<int>(capacity_) - 1;
  length_ = n;
  terminate();
}

// Unlike reserve_keep, the old bytes are dropped before the new buffer is made, so the content is
// always empty afterwards.
void ruv_string::reserve_discard(int n) {
  if (n > 0 && capacity_ < static_cast<std::uint64_t>(n) + 1) {
    const std::uint32_t new_capacity = grown_capacity(capacity_, n);
    delete[] buffer_;
    buffer_ = nullptr;
    buffer_ = new char[new_capacity];
    capacity_ = new_capacity;
  }
  length_ = 0;
  terminate();
}

// --- editing ---------------------------------------------------------------------

void ruv_string::clear() {
  length_ = 0;
  terminate();
}

void ruv_string::append_char(char c) {
  reserve_keep(length_ + 1);
  buffer_[length_++] = c;
  terminate();
}

void ruv_string::append_chars(const char* bytes, int n) {
  if (n <= 0) return;
  if (contains_pointer(bytes)) {
    // Appending part of ourselves: the source moves when the buffer grows.
    const std::ptrdiff_t offset = bytes - buffer_;
    reserve_keep(length_ + n);
    bytes = buffer_ + offset;
  } else {
    reserve_keep(length_ + n);
  }
  std::memmove(buffer_ + length_, bytes, static_cast<std::size_t>(n));
  length_ += n;
  terminate();
}

void ruv_string::append(const ruv_string& other) {
  if (!other.buffer_) return;
  append_chars(other.buffer_, other.length_);
}

// Out-of-range positions and counts are ignored, and the count is clipped: erase(4, 10) on
// "abcdef" removes 2 bytes and leaves "abcd".
void ruv_string::erase(int position, int count) {
  if (position < 0 || position >= length_ || count <= 0) return;
  count = std::min(count, length_ - position);
  std::memmove(buffer_ + position, buffer_ + position + count,
               static_cast<std::size_t>(length_ - position - count));
  length_ -= count;
  terminate();
}

// Both ends are clamped and to is kept at or after from: erase_between(-3, 2) on "abcdef" becomes
// erase(0, 2) and leaves "cdef".
void ruv_string::erase_between(int from, int to) {
  from = std::clamp(from, 0, length_);
  to = std::clamp(to, from, length_);
  erase(from, to - from);
}

void ruv_string::insert(int index, const ruv_string& other) {
  if (other.length_ == 0) return;
  // Inserting into itself copies first, because reserve_keep may move the buffer and the shift
  // would overwrite the source.
  if (&other == this) {
    const ruv_string copy(*this);
    insert(index, copy);
    return;
  }
  index = std::clamp(index, 0, length_);
  const int n = other.length_;
  reserve_keep(length_ + n);
  std::memmove(buffer_ + index + n, buffer_ + index, static_cast<std::size_t>(length_ - index));
  std::memcpy(buffer_ + index, other.buffer_, static_cast<std::size_t>(n));
  length_ += n;
  terminate();
}

// Only the space byte is trimmed; tabs and other blanks stay.
void ruv_string::trim_spaces() {
  int begin = 0;
  while (begin < length_ && buffer_[begin] == ' ') ++begin;
  int end = length_;
  while (end > begin && buffer_[end - 1] == ' ') --end;
  if (begin == 0 && end == length_) return;
  std::memmove(buffer_, buffer_ + begin, static_cast<std::size_t>(end - begin));
  length_ = end - begin;
  terminate();
}

template <typename Op>
void ruv_string::map_bytes(Op op) {
  for (int i = 0; i < length_; ++i) buffer_[i] = op(buffer_[i]);
}

void ruv_string::underscores_to_spaces() {
  map_bytes([](char c) { return c == '_' ? ' ' : c; });
}

void ruv_string::spaces_to_underscores() {
  map_bytes([](char c) { return c == ' ' ? '_' : c; });
}

// ASCII letters only; other bytes, including those above 127, pass unchanged.
void ruv_string::to_upper() {
  map_bytes([](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; });
}

void ruv_string::to_lower() {
  map_bytes([](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; });
}

void ruv_string::capitalize_first() {
  if (length_ > 0 && buffer_[0] >= 'a' && buffer_[0] <= 'z') buffer_[0] = static_cast<char>(buffer_[0] - 32);
}

// --- new strings -------------------------------------------------------------------

ruv_string ruv_string::substr(int start, int end) const {
  start = std::max(start, 0);
  end = std::min(end, length_);
  if (start >= end) return ruv_string();
  return ruv_string(std::string_view(buffer_ + start, static_cast<std::size_t>(end - start)));
}

ruv_string ruv_string::concat(const ruv_string& other) const {
  ruv_string result;
  result.reserve_keep(length_ + other.length_);
  result.append(*this);
  result.append(other);
  return result;
}

// Drops every byte from a '<' through the next '>' inclusive: "a<b>c" gives "ac". An unclosed '<'
// drops the rest of the string.
ruv_string ruv_string::strip_tags() const {
  ruv_string result;
  bool inside = false;
  for (int i = 0; i < length_; ++i) {
    const char c = buffer_[i];
    if (inside) {
      if (c == '>') inside = false;
    } else if (c == '<') {
      inside = true;
    } else {
      result.append_char(c);
    }
  }
  return result;
}

// --- search and comparison ------------------------------------------------------------

int ruv_string::find_char(char c, int start) const {
  for (int i = std::max(start, 0); i < length_; ++i) {
    if (buffer_[i] == c) return i;
  }
  return -1;
}

// Searches backwards through [low, end); an end of -1 or past the length means the whole string.
int ruv_string::rfind_char(char c, int low, int end) const {
  if (end == -1 || end > length_) end = length_;
  low = std::max(low, 0);
  for (int i = end - 1; i >= low; --i) {
    if (buffer_[i] == c) return i;
  }
  return -1;
}

int ruv_string::find(const ruv_string& other, int start) const {
  start = std::max(start, 0);
  // An empty needle matches at start while start is within the string, including at the very end.
  if (other.length_ == 0) return start <= length_ ? start : -1;
  const std::size_t n = static_cast<std::size_t>(other.length_);
  for (int i = start; i <= length_ - other.length_; ++i) {
    if (std::memcmp(buffer_ + i, other.buffer_, n) == 0) return i;
  }
  return -1;
}

bool ruv_string::equals(const ruv_string& other) const {
  if (length_ != other.length_) return false;
  // The zero-length check keeps memcmp away from a string that may have no buffer.
  return length_ == 0 || std::memcmp(buffer_, other.buffer_, static_cast<std::size_t>(length_)) == 0;
}

bool ruv_string::equals_cstr(const char* text) const {
  if (!text) text = "";
  const std::size_t n = std::strlen(text);
  if (n != static_cast<std::size_t>(length_)) return false;
  return n == 0 || std::memcmp(buffer_, text, n) == 0;
}

bool ruv_string::range_equals(int start, int end, const ruv_string& other) const {
  start = std::max(start, 0);
  end = std::min(end, length_);
  // An empty or reversed range matches only an empty string.
  if (length_ == 0 || start >= end) return other.length_ == 0;
  if (end - start != other.length_) return false;
  return std::memcmp(buffer_ + start, other.buffer_, static_cast<std::size_t>(other.length_)) == 0;
}

// --- tokenizer ---------------------------------------------------------------------------

bool ruv_string::skip_blanks() {
  // A negative cursor reads from 0; a cursor already past the end is left as it stands. Returns
  // whether a token remains.
  int position = std::max(read_position_, 0);
  while (position < length_ && is_blank(buffer_[position])) ++position;
  if (position <= length_) read_position_ = position;
  return position < length_;
}

void ruv_string::token_span(int& begin, int& end, int& next) {
  if (!skip_blanks()) {
    // At the end the span is empty and sits at the cursor, so readers get an empty token.
    begin = end = next = std::max(read_position_, 0);
    return;
  }
  span_at_read_position(begin, end, next);
}

// Expects the cursor on a non-blank byte, as skip_blanks leaves it. A quoted token excludes its
// quotes, and next passes the closing one: at the start of "\"ab c\" x" this gives begin 1, end 5,
// next 6. An unclosed quote runs to the end.
void ruv_string::span_at_read_position(int& begin, int& end, int& next) const {
  const int position = read_position_;
  if (buffer_[position] == '"') {
    begin = position + 1;
    const void* close = std::memchr(buffer_ + begin, '"', static_cast<std::size_t>(length_ - begin));
    end = close ? static_cast<int>(static_cast<const char*>(close) - buffer_) : length_;
    next = close ? end + 1 : length_;
    return;
  }
  // The terminator at length_ is a blank, so the scan always stops by it.
  const char* const p = find_blank(buffer_ + position, buffer_ + length_ + 1);
  begin = position;
  end = next = static_cast<int>(p - buffer_);
}

void ruv_string::read_token(ruv_string& out) {
  // Reading into itself goes through a temporary, and the cursor is restored because assign would
  // take the token's cursor of 0.
  if (&out == this) {
    ruv_string token;
    read_token(token);
    const int position = read_position_;
    assign(token);
    read_position_ = position;
    return;
  }
  out.clear();
  int begin = 0, end = 0, next = 0;
  token_span(begin, end, next);
  out.append_chars(buffer_ + begin, end - begin);
  read_position_ = next;
}

// The view points into buffer_ and holds only until the string is changed or grows.
bool ruv_string::read_token_view(std::string_view& token) {
  if (!skip_blanks()) return false;
  int begin = 0, end = 0, next = 0;
  span_at_read_position(begin, end, next);
  read_position_ = next;
  token = std::string_view(buffer_ + begin, static_cast<std::size_t>(end - begin));
  return true;
}

// out must hold token_buffer_size bytes. A longer token is split: the first token_buffer_size - 1
// bytes are returned and the cursor stops right after them.
void ruv_string::read_token_chars(char* out, int& out_length) {
  int begin = 0, end = 0, next = 0;
  token_span(begin, end, next);
  int n = end - begin;
  if (n > token_buffer_size - 1) {
    // Leave what does not fit, terminator included, for the next read.
    n = token_buffer_size - 1;
    next = begin + n;
  }
  if (n > 0) std::memcpy(out, buffer_ + begin, static_cast<std::size_t>(n));
  out[n] = 0;
  out_length = n;
  read_position_ = next;
}

// Fails without moving the cursor when fewer than n bytes remain.
bool ruv_string::read_bytes(void* destination, int n) {
  if (n < 0) return false;
  const int position = std::max(read_position_, 0);
  if (position > length_ || n > length_ - position) return false;
  if (n > 0) std::memcpy(destination, buffer_ + position, static_cast<std::size_t>(n));
  read_position_ = position + n;
  return true;
}

// Replaces the content with up to n bytes read from the file and returns how many came; a null
// file or negative n leaves an empty string. The cursor returns to 0.
int ruv_string::read_from_file(std::FILE* file, int n) {
  if (!file || n < 0) n = 0;
  reserve_discard(n);
  const std::size_t got = n > 0 ? std::fread(buffer_, 1, static_cast<std::size_t>(n), file) : 0;
  length_ = static_cast<int>(got);
  terminate();
  read_position_ = 0;
  return length_;
}

}  // namespace hm
