#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ruv_string.h"
#include "script/block_name.h"
#include "script/operation.h"

namespace hm {
namespace {

// The text a name of index i is given below, built without the writer.
std::string expected_name(int i) {
  // Lengths from 1 to a few hundred bytes, and now and then one longer than
  // the largest chunk, so joins land at chunk ends, start new chunks and get
  // chunks of their own.
  const std::size_t length = i % 97 == 0 ? 70000 + static_cast<std::size_t>(i) : static_cast<std::size_t>(i % 300);
  std::string text = "block " + std::to_string(i) + ":";
  text.append(length, static_cast<char>('a' + i % 26));
  return text;
}

TEST(block_name, names_joined_across_chunks_keep_their_text_after_the_writer_goes) {
  std::vector<statement_block> blocks(3000);
  {
    block_name_writer names;
    for (int i = 0; i < static_cast<int>(blocks.size()); ++i) {
      const std::string whole = expected_name(i);
      const std::string_view text(whole);
      // Three parts, one of them empty, split at a point that moves with i.
      const std::size_t cut = static_cast<std::size_t>(i) % text.size();
      blocks[static_cast<std::size_t>(i)].name = names.join({text.substr(0, cut), "", text.substr(cut)});
    }
  }
  // A copy and a move of the table share the characters; the old table goes.
  std::vector<statement_block> copied = blocks;
  std::vector<statement_block> moved = std::move(blocks);
  blocks.clear();
  moved.resize(moved.size() / 2);
  for (int i = 0; i < static_cast<int>(copied.size()); ++i) {
    ASSERT_EQ(copied[static_cast<std::size_t>(i)].name.view(), expected_name(i)) << "name " << i;
  }
  for (int i = 0; i < static_cast<int>(moved.size()); ++i) {
    ASSERT_EQ(moved[static_cast<std::size_t>(i)].name.view(), expected_name(i)) << "name " << i;
  }
}

TEST(block_name, empty_and_copied_names) {
  block_name_writer names;
  EXPECT_TRUE(names.join({}).empty());
  EXPECT_TRUE(names.join({"", ""}).empty());
  EXPECT_TRUE(block_name(static_cast<const char*>(nullptr)).empty());
  EXPECT_TRUE(block_name("").empty());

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

}  // namespace
}  // namespace hm
