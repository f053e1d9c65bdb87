/*
 * Builds a name from plain text and puts a name's text together when it is read. A name made from
 * text copies it into a chunk it owns and has no form; empty text leaves every member empty.
 * text() joins head, first part, middle, second part or number, and tail, then cuts the result to
 * block_name_max_length characters.
 */
#include "script/program/block_name.h"

#include <charconv>
#include <cstring>

#include "engine/core/ruv_string.h"

namespace hm {

block_name::block_name(const char* text) : block_name(std::string_view(text ? text : "")) {}

block_name::block_name(std::string_view text) {
  if (text.empty()) return;
  char* bytes = nullptr;
  first_hold_ = chunk_hold::make(text.size(), &bytes);
  std::memcpy(bytes, text.data(), text.size());
  first_ = bytes;
  first_length_ = static_cast<std::uint32_t>(text.size());
}

block_name::block_name(const ruv_string& text) : block_name(text.view()) {}

std::string block_name::text() const {
  std::string out;
  if (form_) out += form_->head;
  out.append(first_ ? first_ : "", first_length_);
  if (!form_) {
    if (out.size() > block_name_max_length) out.resize(block_name_max_length);
    return out;
  }
  out += form_->middle;
  if (form_->numbered) {
    char digits[12];
    // The number is kept in second_length_ as unsigned bits and cast back to signed here, so -7
    // prints as -7; twelve chars hold any int32 with its sign.
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<std::int32_t>(second_length_)).ptr;
    out.append(digits, end);
  } else {
    out.append(second_ ? second_ : "", second_length_);
  }
  out += form_->tail;
  if (out.size() > block_name_max_length) out.resize(block_name_max_length);
  return out;
}

}  // namespace hm
