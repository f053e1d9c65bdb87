#include "engine/core/text/text_cursor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/blank_scan.h"
#include "engine/core/log.h"
#include "engine/support/resource_test_helpers.h"

namespace hm {
namespace {

using test::fatal_message;

std::uint32_t bits_of(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// A record's words, numbers and texts through one cursor: plain tokens, a
// quoted one, bytes of 128 and above, and a text long enough for several
// steps of the scan; the reader then goes on from where the cursor stopped.
TEST(text_cursor, reads_a_record_as_the_reader_would_and_hands_the_position_back) {
  // Underscores at both ends of a 16-byte step and at the last byte.
  const std::string long_text = "_ong_text_with_a_step_and_a_half_of_it__";
  ASSERT_EQ(long_text.size(), 40u);
  const std::string text = "qst_a  Deliver_a_Letter\t7 \"two words\"\n  \xC3\xA9t\xC3\xA9_x " + long_text + " tail";
  text_reader reader;
  reader.open_memory("t.txt", text.data(), text.size());
  record_text_writer texts;
  std::vector<record_text> read;
  {
    text_cursor in(reader);
    read.push_back(in.read_text(texts));
    read.push_back(in.read_spaced_text(texts));
    EXPECT_EQ(in.read_int(), 7);
    read.push_back(in.read_spaced_text(texts));
    read.push_back(in.read_spaced_text(texts));
    read.push_back(in.read_spaced_text(texts));
  }
  const std::vector<std::string> expected = {"qst_a", "Deliver a Letter", "two words", "\xC3\xA9t\xC3\xA9 x",
                                             " ong text with a step and a half of it  "};
  ASSERT_EQ(read.size(), expected.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].view(), expected[i]) << i;
    EXPECT_EQ(std::strlen(read[i].c_str()), expected[i].size()) << i;
  }
  ruv_string rest;
  reader.read_string(rest);
  EXPECT_EQ(rest.view(), "tail");
}

// A token ends at the first byte below 33, whatever its length (shorter than a
// step of the scan, a step and a part, several) and whatever blank ends it;
// bytes of 33 and above, those of 128 and above among them, are its own. A
// token that ends the data ends there.
TEST(text_cursor, a_token_ends_at_the_first_blank_at_any_length) {
  const std::string token_bytes = "!~\x7f\x80\xff" "a_Z9";
  const std::string blanks[] = {" ", "\t", "\n", "\x01", std::string(1, '\x20'), std::string(1, '\0')};
  for (std::size_t length = 1; length <= 40; ++length) {
    std::string token;
    for (std::size_t i = 0; i < length; ++i) token += token_bytes[(i * 7 + length) % token_bytes.size()];
    for (const std::string& blank : blanks) {
      SCOPED_TRACE("length " + std::to_string(length) + " blank " + std::to_string(blank[0]));
      const std::string text = token + blank + "next";
      text_reader reader;
      reader.open_memory("t.txt", text.data(), text.size());
      record_text_writer texts;
      text_cursor in(reader);
      EXPECT_EQ(in.read_text(texts).view(), token);
      EXPECT_EQ(in.read_text(texts).view(), "next");
    }
    text_reader last;
    last.open_memory("t.txt", token.data(), token.size());
    record_text_writer texts;
    text_cursor in(last);
    EXPECT_EQ(in.read_text(texts).view(), token) << "length " << length << " at the end of the data";
  }
}

// The scan over raw bytes on its own: a blank in every place of a block, and
// none at all, never reading past the end it is given.
TEST(text_cursor, find_blank_stops_at_the_first_blank_or_the_end) {
  for (std::size_t size = 0; size <= 40; ++size) {
    std::vector<char> bytes(size, 'x');
    const char* const begin = bytes.data();
    EXPECT_EQ(find_blank(begin, begin + size), begin + size) << size;
    for (std::size_t at = 0; at < size; ++at) {
      bytes[at] = static_cast<char>(32);
      if (at + 1 < size) bytes[at + 1] = '\n';
      EXPECT_EQ(find_blank(begin, begin + size), begin + at) << size << " " << at;
      bytes[at] = static_cast<char>(33);
      if (at + 1 < size) bytes[at + 1] = 'x';
    }
  }
}

// A float is the reader's value for every form: the short decimals the cursor
// converts as it scans (whole, with a zero fraction, with a fraction), and the
// forms it leaves to the reader (an exponent, a quoted token, more digits than
// a short decimal has); each read takes its one token.
TEST(text_cursor, floats_are_the_reader_values) {
  struct float_case {
    const char* token;
    std::uint32_t bits;
  };
  const float_case cases[] = {
      {"0.0", 0x00000000u},     {"-0.0", 0x80000000u},  {"294.0", 0x43930000u},  {"-80.0", 0xC2A00000u},
      {"100.000", 0x42C80000u}, {"12", 0x41400000u},    {"-0.5", 0xBF000000u},   {"3.75", 0x40700000u},
      {"12.25", 0x41440000u},   {"5.", 0x40A00000u},    {".5", 0x3F000000u},     {"0.1", 0x3DCCCCCDu},
      {"1e3", 0x447A0000u},     {"\"2.5\"", 0x40200000u}, {"1.0000000000000000", 0x3F800000u},
      {"123456789012345", 0x56E0910Cu}, {"0.30000000000000004", 0x3E99999Au},
  };
  for (const float_case& c : cases) {
    SCOPED_TRACE(c.token);
    const std::string text = std::string(c.token) + " 9";
    text_reader reader;
    reader.open_memory("t.txt", text.data(), text.size());
    text_cursor in(reader);
    EXPECT_EQ(bits_of(in.read_float()), c.bits);
    EXPECT_EQ(in.read_int(), 9);
  }
}

// Errors are the reader's, naming the line the cursor had reached.
TEST(text_cursor, errors_are_the_reader_errors_at_the_cursor_line) {
  const std::string text = "a_b 1\n2.5 c\nabc";
  auto read_to_third_line = [](record_text_writer& texts, text_cursor& in) {
    in.read_text(texts);
    in.read_int();
    in.read_float();
    in.read_text(texts);
  };
  {
    text_reader reader;
    reader.open_memory("t.txt", text.data(), text.size());
    record_text_writer texts;
    text_cursor in(reader);
    read_to_third_line(texts, in);
    EXPECT_EQ(fatal_message([&] { in.read_float(); }), "t.txt, line 3: expected a number, found \"abc\"");
  }
  {
    text_reader reader;
    reader.open_memory("t.txt", text.data(), text.size());
    record_text_writer texts;
    text_cursor in(reader);
    read_to_third_line(texts, in);
    EXPECT_EQ(fatal_message([&] { in.read_int(); }), "t.txt, line 3: expected a number, found \"abc\"");
  }
  {
    text_reader reader;
    reader.open_memory("t.txt", text.data(), text.size());
    record_text_writer texts;
    text_cursor in(reader);
    read_to_third_line(texts, in);
    EXPECT_EQ(in.read_spaced_text(texts).view(), "abc");
    // The file runs out after "abc", on its third line.
    EXPECT_EQ(fatal_message([&] { in.read_text(texts); }), "Unexpected End of File while reading file: t.txt, line 3");
    EXPECT_EQ(fatal_message([&] { in.read_float(); }), "Unexpected End of File while reading file: t.txt, line 3");
  }
}

// Every decimal a record may hold reads to the float the reader's own read
// gives, whether the cursor takes it in place or hands it to the reader: the
// short forms, signs, a point at either end, the longest short decimal, and
// the forms only the full conversion takes (exponents, 16 digits, quotes).
// The token after each must still be where the next read finds it.
TEST(TextCursor, DecimalsReadAsTheReaderReadsThem) {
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
      text_cursor fields(in);
      EXPECT_EQ(bits_of(fields.read_float()), c.bits);
      EXPECT_EQ(fields.read_int(), 7);
    }
    EXPECT_TRUE(in.at_end());
  }
}

// A token that is no decimal is the reader's error, naming the file and the
// line, and one past the end of the data is the end-of-file error.
TEST(TextCursor, BadTokensAndTheEndAreTheReadersErrors) {
  for (std::string_view token : {"1.2.3", "12abc", "-", ".", "abc"}) {
    SCOPED_TRACE(std::string(token));
    const std::string text = "1\n" + std::string(token) + " 9";
    text_reader in;
    in.open_memory("icons.txt", text.data(), text.size());
    text_cursor fields(in);
    fields.read_int();
    const std::string message = fatal_message([&] { fields.read_float(); });
    EXPECT_EQ(message.rfind("icons.txt, line 2: expected a number", 0), 0u) << message;
  }
  const std::function<void(text_cursor&)> reads[] = {
      [](text_cursor& f) { f.read_int(); },    [](text_cursor& f) { f.read_u32(); },
      [](text_cursor& f) { f.read_i64(); },    [](text_cursor& f) { f.read_u64(); },
      [](text_cursor& f) { f.read_float(); },  [](text_cursor& f) { ruv_string s; f.read_string(s); },
      [](text_cursor& f) { record_text_writer w; f.read_text(w); },
  };
  for (std::size_t k = 0; k < std::size(reads); ++k) {
    SCOPED_TRACE(k);
    text_reader in;
    in.open_memory("tail.txt", "5 \r\n", 4);
    text_cursor fields(in);
    EXPECT_EQ(fields.read_int(), 5);
    EXPECT_EQ(fatal_message([&] { reads[k](fields); }), "Unexpected End of File while reading file: tail.txt, line 1");
  }
}

// Words read as read_string reads them: up to the next blank, a quoted word
// without its quotes and with its blanks, bytes of 128 and above as part of
// the word; a spaced text turns its underscores into blanks. The reader
// resumes after the cursor where the cursor stopped.
TEST(TextCursor, WordsAndTextsReadAsTheReaderReadsThem) {
  const std::string text = "icon_camp \"two words\" caf\xC3\xA9 Long_Sword \"x_y z\" 42 tail";
  text_reader in;
  in.open_memory("words.txt", text.data(), text.size());
  record_text_writer texts;
  ruv_string word;
  {
    text_cursor fields(in);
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
TEST(TextCursor, OnlyAZeroCountIsTaken) {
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
      text_cursor fields(in);
      EXPECT_EQ(fields.take_zero_count(), c.taken);
    }
    in.read_string(word);
    EXPECT_EQ(word.view(), c.taken ? std::string_view("next") : c.token);
  }
}

}  // namespace
}  // namespace hm
