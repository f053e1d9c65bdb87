#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/text/record_text.h"
#include "engine/core/ruv_string.h"
#include "script/program/block_name.h"
#include "script/program/operation.h"

namespace hm {
namespace {

constexpr block_name_form one_part{"script: ", "", ""};
constexpr block_name_form two_parts{"menu ", " item ", " condition"};
constexpr block_name_form numbered{"", " trigger no: ", " consequences", true};

TEST(block_name, names_put_together_from_their_form_and_parts) {
  record_text_writer texts;
  const record_text town = texts.copy("town");
  const record_text walk = texts.copy("walk");
  const record_text empty;
  struct named {
    block_name name;
    std::string expected;
  };
  const std::vector<named> cases = {
      {block_name(one_part, town), "script: town"},
      {block_name(one_part, empty), "script: "},
      {block_name(two_parts, town, walk), "menu town item walk condition"},
      {block_name(two_parts, empty, walk), "menu  item walk condition"},
      {block_name(numbered, town, 0), "town trigger no: 0 consequences"},
      {block_name(numbered, empty, 7), " trigger no: 7 consequences"},
      {block_name(numbered, town, 2147483647), "town trigger no: 2147483647 consequences"},
  };
  for (const named& c : cases) {
    EXPECT_EQ(c.name.text(), c.expected);
    EXPECT_EQ(c.name.length(), static_cast<int>(c.expected.size()));
    EXPECT_FALSE(c.name.text().empty()) << c.expected;
  }
  // A form of no words with empty parts is an empty name, as its text is.
  constexpr block_name_form bare{"", "", ""};
  EXPECT_TRUE(block_name(bare, empty, empty).text().empty());
}

// The text a name of index i is given below: ids from 1 to a few hundred bytes,
// now and then one longer than the largest chunk, so ids land at chunk ends,
// start new chunks and get chunks of their own.
std::string id_text(int i) {
  const std::size_t length = i % 97 == 0 ? 70000 + static_cast<std::size_t>(i) : static_cast<std::size_t>(i % 300);
  std::string text = "id" + std::to_string(i) + ":";
  text.append(length, static_cast<char>('a' + i % 26));
  return text;
}

TEST(block_name, names_keep_the_texts_they_name_after_the_records_and_writer_go) {
  std::vector<statement_block> blocks(3000);
  {
    record_text_writer texts;
    for (int i = 0; i < static_cast<int>(blocks.size()); ++i) {
      // The records' texts go at the end of this scope with the writer.
      const record_text first = texts.copy(id_text(i));
      const record_text second = texts.copy(id_text(i + 1));
      block_name& name = blocks[static_cast<std::size_t>(i)].name;
      if (i % 2 == 0)
        name = block_name(two_parts, first, second);
      else
        name = block_name(numbered, first, i);
    }
  }
  // A copy and a move of the table share the characters; the old table goes.
  std::vector<statement_block> copied = blocks;
  std::vector<statement_block> moved = std::move(blocks);
  blocks.clear();
  moved.resize(moved.size() / 2);
  // Names longer than 511 characters are cut there.
  const auto expected = [](int i) {
    return (i % 2 == 0 ? "menu " + id_text(i) + " item " + id_text(i + 1) + " condition"
                       : id_text(i) + " trigger no: " + std::to_string(i) + " consequences")
        .substr(0, 511);
  };
  for (int i = 0; i < static_cast<int>(copied.size()); ++i) {
    ASSERT_EQ(copied[static_cast<std::size_t>(i)].name.text(), expected(i)) << "name " << i;
  }
  for (int i = 0; i < static_cast<int>(moved.size()); ++i) {
    ASSERT_EQ(moved[static_cast<std::size_t>(i)].name.text(), expected(i)) << "name " << i;
  }
}

TEST(block_name, empty_and_copied_names) {
  EXPECT_TRUE(block_name().text().empty());
  EXPECT_TRUE(block_name(static_cast<const char*>(nullptr)).text().empty());
  EXPECT_TRUE(block_name("").text().empty());

  // A name set from other text is its own copy: the source may change or go.
  ruv_string source("script: hourly");
  block_name from_string(source);
  source = "something else";
  EXPECT_EQ(from_string, "script: hourly");
  std::string temporary = "Game menu town";
  block_name from_view{std::string_view(temporary)};
  temporary.assign(temporary.size(), 'x');
  EXPECT_EQ(from_view, "Game menu town");
  EXPECT_EQ(from_view.length(), 14);
}

// The game puts a name together in a buffer of 512 bytes: a name of 511
// characters is whole, a longer one, made or copied, keeps its first 511.
TEST(block_name, names_past_511_characters_are_cut_there) {
  record_text_writer texts;
  const std::string id500(500, 'd');
  const record_text fits = texts.copy(id500);
  const record_text over = texts.copy(std::string(600, 'e'));
  // "dialog condition: " is 18 characters: with 493 of the id, 511.
  const record_text exact = texts.copy(std::string(493, 'f'));
  const block_name_form dialog{"dialog condition: ", "", ""};
  EXPECT_EQ(block_name(dialog, exact).text(), "dialog condition: " + std::string(493, 'f'));
  EXPECT_EQ(block_name(dialog, fits).text(), ("dialog condition: " + id500).substr(0, 511));
  EXPECT_EQ(block_name(dialog, over).length(), 511);
  EXPECT_EQ(block_name(two_parts, fits, fits).text(), ("menu " + id500 + " item " + id500).substr(0, 511));
  EXPECT_EQ(block_name(std::string_view(std::string(700, 'g'))).text(), std::string(511, 'g'));
}

}  // namespace
}  // namespace hm
