#pragma once
// A statement block's name, shown only in "At <name>." lines and by the
// debugger. A module names hundreds of thousands of blocks as it loads and
// shows a handful of names, if any, so a loaded name keeps only what makes it:
// a fixed form (the words around the parts) and the record texts it names or
// a number, sharing those texts' characters. The text is put together when it
// is read. A name set from other text owns a copy of it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/text/record_text.h"
#include "engine/core/memory/shared_chunk.h"

namespace hm {

class ruv_string;

// A name is at most this long (a buffer of 512 bytes and its terminator):
// the rest of a longer one is cut, in every line that shows it.
inline constexpr std::size_t block_name_max_length = 511;

// The words of a family of names: head, first part, middle, second part (a
// record text, or a number when `numbered`), tail. A form must outlive its
// names: define it as a constant at namespace scope.
struct block_name_form {
  std::string_view head;
  std::string_view middle;
  std::string_view tail;
  bool numbered = false;
};

class block_name {
 public:
  block_name() = default;
  // Copies the text (null reads as "").
  block_name(const char* text);
  block_name(std::string_view text);
  block_name(const ruv_string& text);
  // Inline, so that a loader makes the name where its block keeps it: a name
  // handed back through memory was read back before its stores had landed.
  // head + first + tail.
  block_name(const block_name_form& form, const record_text& first)
      : first_hold_(first.storage()),
        first_(first.view().data()),
        first_length_(static_cast<std::uint32_t>(first.view().size())),
        form_(&form) {}
  // head + first + middle + second + tail.
  block_name(const block_name_form& form, const record_text& first, const record_text& second)
      : block_name(form, first) {
    second_hold_ = second.storage();
    second_ = second.view().data();
    second_length_ = static_cast<std::uint32_t>(second.view().size());
  }
  // head + first + middle + the number in decimal + tail (a numbered form).
  block_name(const block_name_form& form, const record_text& first, std::int32_t number) : block_name(form, first) {
    second_length_ = static_cast<std::uint32_t>(number);
  }

  std::string text() const;
  int length() const { return static_cast<int>(text().size()); }

  friend bool operator==(const block_name& name, std::string_view text) { return name.text() == text; }

 private:
  // Keep the parts' characters alive.
  chunk_hold first_hold_;
  chunk_hold second_hold_;
  const char* first_ = nullptr;
  const char* second_ = nullptr;
  std::uint32_t first_length_ = 0;
  // The second part's length, or the number in a numbered form.
  std::uint32_t second_length_ = 0;
  // Null for a name that is its first part alone.
  const block_name_form* form_ = nullptr;
};

}  // namespace hm
