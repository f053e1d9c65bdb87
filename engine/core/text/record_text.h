#pragma once
// A text of a loaded record (a menu's text, an item's id). A module's menus
// hold a hundred thousand of them, so their loader writes the texts of a record
// side by side into shared chunks (record_text_writer): a text then costs
// neither an allocation of its own nor a free when its table goes, and the
// table stays small enough to be written and freed at the pace of its bytes.
// A text set from other text owns a copy of it. Copies share the characters,
// which never change once written; a byte 0 always follows them, so c_str()
// hands them to C text functions as they are.
#include <cstddef>
#include <string_view>

#include "engine/core/ruv_string.h"
#include "engine/core/memory/shared_chunk.h"

namespace hm {

class record_text {
 public:
  record_text() = default;
  // Copies the text (null reads as "").
  record_text(const char* text);
  record_text(std::string_view text);
  explicit record_text(const ruv_string& text);
  record_text& operator=(const ruv_string& text) { return *this = record_text(text); }
  record_text& operator=(const char* text) { return *this = record_text(text); }

  std::string_view view() const { return text_; }
  const char* c_str() const { return text_.empty() ? "" : text_.data(); }
  bool empty() const { return text_.empty(); }
  // Null compares as "".
  bool equals_cstr(const char* text) const { return text_ == std::string_view(text ? text : ""); }
  int length() const { return static_cast<int>(text_.size()); }
  // For values made from this text that share its characters.
  const chunk_hold& storage() const { return storage_; }
  // The callers that edit or keep a text take their own string.
  operator ruv_string() const { return ruv_string(text_); }

  friend bool operator==(const record_text& text, std::string_view other) { return text.text_ == other; }

 private:
  friend class record_text_writer;
  record_text(chunk_hold storage, std::string_view text) : storage_(std::move(storage)), text_(text) {}

  // Keeps the characters alive; empty for an empty text.
  chunk_hold storage_;
  std::string_view text_;
};

// Writes texts into chunks it shares with the texts it gave (chunk_writer).
class record_text_writer {
 public:
  // Always inline, so that the text is made where the caller keeps it: a
  // text handed back through memory was read back before its stores had
  // landed, and the wait cost more than the copy.
  [[gnu::always_inline]] record_text copy(std::string_view text) { return write(text, false); }
  // The text with its underscores read as blanks.
  [[gnu::always_inline]] record_text copy_spaced(std::string_view text) { return write(text, true); }
  // head then tail as one text: a name put together where it is kept,
  // without a string of its own first.
  record_text copy_joined(std::string_view head, std::string_view tail);

 private:
  [[gnu::always_inline]] record_text write(std::string_view text, bool spaced) {
    if (text.empty()) return record_text();
    chunk_hold hold;
    char* const start = chunks_.place(text.size() + 1, 1, hold);
    copy_text(start, text, spaced);
    return record_text(std::move(hold), std::string_view(start, text.size()));
  }
  // The text and its terminator into out; underscores as blanks when spaced.
  static void copy_text(char* out, std::string_view text, bool spaced);

  chunk_writer chunks_;
};

}  // namespace hm
