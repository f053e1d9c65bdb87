#pragma once
// A statement block's name, shown only in "At <name>." lines and by the
// debugger. A module names hundreds of thousands of blocks, almost all of them
// at load time, so the loaders write the names of one load side by side into
// shared chunks (block_name_writer): a name then costs neither an allocation
// of its own nor a free when its table goes. A name set from other text owns
// a copy of it. Copies share the characters, which never change once written.
#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "engine/core/shared_chunk.h"

namespace hm {

class ruv_string;

class block_name {
 public:
  block_name() = default;
  // Copies the text (null reads as "").
  block_name(const char* text);
  block_name(std::string_view text);
  block_name(const ruv_string& text);

  std::string_view view() const { return text_; }
  bool empty() const { return text_.empty(); }
  int length() const { return static_cast<int>(text_.size()); }

  friend bool operator==(const block_name& name, std::string_view text) { return name.text_ == text; }

 private:
  friend class block_name_writer;
  block_name(chunk_hold storage, std::string_view text) : storage_(std::move(storage)), text_(text) {}

  // Keeps the characters alive; empty for an empty name.
  chunk_hold storage_;
  std::string_view text_;
};

// Joins names into chunks it shares with the names it gave (chunk_writer).
class block_name_writer {
 public:
  // The parts one after another.
  block_name join(std::initializer_list<std::string_view> parts);

 private:
  chunk_writer chunks_;
};

}  // namespace hm
