#include "engine/core/text_fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/log.h"

namespace hm {
namespace {

// The fatal message of fn, or "" when it returned normally.
std::string fatal_message(const std::function<void()>& fn) {
  scoped_fatal_throw guard;
  try {
    fn();
  } catch (const fatal_error& error) {
    return error.what();
  }
  return "";
}

std::uint32_t bits_of(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Every decimal a record may hold reads to the float the reader's own read
// gives, whether the cursor takes it in place or hands it to the reader: the
// short forms, signs, a point at either end, the longest short decimal, and
// the forms only the full conversion takes (exponents, 16 digits, quotes).
// The token after each must still be where the next read finds it.
TEST(TextFields, DecimalsReadAsTheReaderReadsThem) {
  struct decimal_case {
    std::string_view token;
    std::uint32_t bits;
  };
  const decimal_case cases[] = {
      {"0.0", 0x00000000u},       {"-0.0", 0x80000000u},     {"0.25", 0x3E800000u},
      {"-70.0", 0xC28C0000u},     {"1", 0x3F800000u},        {"5.", 0x40A00000u},
      {".5", 0x3F000000u},        {"-.5", 0xBF000000u},      {"500.000", 0x43FA0000u},
      {"0.1", 0x3DCCCCCDu},       {"16777217", 0x4B800000u}, {"123456789012345", 0x56E0910Cu},
      {"1234567890123456", 0x588C5AA8u}, {"123456789012345678901", 0x60D629D4u},
      {"1e3", 0x447A0000u}, {"\"2.5\"", 0x40200000u},
      {"+4", 0x40800000u},
  };
  for (const decimal_case& c : cases) {
    SCOPED_TRACE(std::string(c.token));
    const std::string text = "  " + std::string(c.token) + "\n7";
    text_reader in;
    in.open_memory("numbers.txt", text.data(), text.size());
    {
      text_fields fields(in);
      EXPECT_EQ(bits_of(fields.read_float()), c.bits);
      EXPECT_EQ(fields.read_int(), 7);
    }
    EXPECT_TRUE(in.at_end());
  }
}

// A token that is no decimal is the reader's error, naming the file and the
// line, and one past the end of the data is the end-of-file error.
TEST(TextFields, BadTokensAndTheEndAreTheReadersErrors) {
  for (std::string_view token : {"1.2.3", "12abc", "-", ".", "abc"}) {
    SCOPED_TRACE(std::string(token));
    const std::string text = "1\n" + std::string(token) + " 9";
    text_reader in;
    in.open_memory("icons.txt", text.data(), text.size());
    text_fields fields(in);
    fields.read_int();
    const std::string message = fatal_message([&] { fields.read_float(); });
    EXPECT_EQ(message.rfind("icons.txt, line 2: expected a number", 0), 0u) << message;
  }
  const std::function<void(text_fields&)> reads[] = {
      [](text_fields& f) { f.read_int(); },    [](text_fields& f) { f.read_u32(); },
      [](text_fields& f) { f.read_i64(); },    [](text_fields& f) { f.read_u64(); },
      [](text_fields& f) { f.read_float(); },  [](text_fields& f) { ruv_string s; f.read_string(s); },
      [](text_fields& f) { record_text_writer w; f.read_text(w); },
  };
  for (std::size_t k = 0; k < std::size(reads); ++k) {
    SCOPED_TRACE(k);
    text_reader in;
    in.open_memory("tail.txt", "5 \r\n", 4);
    text_fields fields(in);
    EXPECT_EQ(fields.read_int(), 5);
    EXPECT_EQ(fatal_message([&] { reads[k](fields); }), "Unexpected End of File while reading file: tail.txt");
  }
}

// Words read as read_string reads them: up to the next blank, a quoted word
// without its quotes and with its blanks, bytes of 128 and above as part of
// the word; a spaced text turns its underscores into blanks. The reader
// resumes after the cursor where the cursor stopped.
TEST(TextFields, WordsAndTextsReadAsTheReaderReadsThem) {
  const std::string text = "icon_camp \"two words\" caf\xC3\xA9 Long_Sword \"x_y z\" 42 tail";
  text_reader in;
  in.open_memory("words.txt", text.data(), text.size());
  record_text_writer texts;
  ruv_string word;
  {
    text_fields fields(in);
    EXPECT_EQ(fields.read_text(texts), "icon_camp");
    EXPECT_EQ(fields.read_text(texts), "two words");
    fields.read_string(word);
    EXPECT_EQ(word.view(), "caf\xC3\xA9");
    EXPECT_EQ(fields.read_spaced_text(texts), "Long Sword");
    EXPECT_EQ(fields.read_spaced_text(texts), "x y z");
    EXPECT_EQ(fields.read_int(), 42);
  }
  in.read_string(word);
  EXPECT_EQ(word.view(), "tail");
}

// Only a count the 32-bit rule reads as zero is taken; any other token stays
// for the caller's own read, its checks and errors included.
TEST(TextFields, OnlyAZeroCountIsTaken) {
  struct count_case {
    std::string_view token;
    bool taken;
  };
  const count_case cases[] = {{"0", true},  {"00", true},  {"-0", true}, {"4294967296", true},
                              {"1", false}, {"-1", false}, {"0.0", false}, {"zero", false}};
  for (const count_case& c : cases) {
    SCOPED_TRACE(std::string(c.token));
    const std::string text = " " + std::string(c.token) + " next";
    text_reader in;
    in.open_memory("counts.txt", text.data(), text.size());
    ruv_string word;
    {
      text_fields fields(in);
      EXPECT_EQ(fields.take_zero_count(), c.taken);
    }
    in.read_string(word);
    EXPECT_EQ(word.view(), c.taken ? std::string_view("next") : c.token);
  }
}

}  // namespace
}  // namespace hm
