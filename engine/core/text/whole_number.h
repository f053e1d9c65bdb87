#pragma once
// Numbers of the readable source files that tools and loaders read word by
// word. A word is a number only when all of it is one: a stream's >> takes
// "3.8.8" as 3.8 and "-3O" as -3 and leaves the rest for the next field,
// where it turns up as a strange fault far from its cause (or as nothing).
#include <charconv>
#include <cmath>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace hm {

// The word as a finite number ("12", "-0.5", ".5", "1e3"); false for anything
// else, the word then left unread.
inline bool read_whole_float(std::string_view word, float& out) {
  // from_chars takes no '+', which a person may write.
  if (word.size() > 1 && word[0] == '+' && word[1] != '-') word.remove_prefix(1);
  float value = 0.0f;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (word.empty() || ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) return false;
  out = value;
  return true;
}

// The word as a whole number that an int32 holds; false otherwise.
inline bool read_whole_int(std::string_view word, std::int32_t& out) {
  if (word.size() > 1 && word[0] == '+' && word[1] != '-') word.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (word.empty() || ec != std::errc() || end != word.data() + word.size()) return false;
  out = value;
  return true;
}

// "expected <what>, found "<word>"", or "expected <what>, found nothing" at
// the end of the line.
inline std::string expected_found(std::string_view what, std::string_view word, bool found) {
  std::string text = "expected ";
  text += what;
  text += found ? ", found \"" + std::string(word) + "\"" : std::string(", found nothing");
  return text;
}

// The next word of a line as a number. False with `fault` set to what was
// expected and what was found; a line ended is "found nothing".
template <class Number>
bool next_whole_number(std::istream& words, Number& out, std::string_view what, std::string& fault) {
  std::string word;
  const bool found = static_cast<bool>(words >> word);
  bool ok = false;
  if (found) {
    if constexpr (std::is_floating_point_v<Number>) {
      float value = 0.0f;
      ok = read_whole_float(word, value);
      if (ok) out = static_cast<Number>(value);
    } else {
      std::int32_t value = 0;
      ok = read_whole_int(word, value);
      if (ok) out = static_cast<Number>(value);
    }
  }
  if (!ok) fault = expected_found(what, word, found);
  return ok;
}

// The same for a word that may be left out: true when the line has ended
// there (or a comment starts), `out` unchanged.
template <class Number>
bool next_optional_number(std::istream& words, Number& out, std::string_view what, std::string& fault) {
  words >> std::ws;
  if (words.eof() || words.peek() == '#') return true;
  return next_whole_number(words, out, what, fault);
}

}  // namespace hm
