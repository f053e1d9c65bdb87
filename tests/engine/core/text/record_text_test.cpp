#include "engine/core/text/record_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace hm {
namespace {

// Many texts through one writer fill several chunks: every text keeps its own
// characters and its terminator after later ones start new chunks, and after
// the writer is gone.
TEST(RecordText, WrittenTextsSurviveLaterChunksAndTheWriter) {
  std::vector<std::string> expected;
  std::vector<record_text> texts;
  {
    record_text_writer writer;
    for (int i = 0; i < 3000; ++i) {
      // Lengths that straddle chunk ends, and one longer than the largest chunk.
      std::string text = "text_" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 37), 'x');
      if (i == 1500) text.assign(70 * 1024, 'y');
      expected.push_back(text);
      texts.push_back(writer.copy(text));
    }
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    ASSERT_EQ(texts[i].view(), expected[i]) << i;
    ASSERT_EQ(std::strlen(texts[i].c_str()), expected[i].size()) << i;
  }
}

TEST(RecordText, SpacedCopyTurnsUnderscoresOnly) {
  record_text_writer writer;
  const record_text before = writer.copy("keep_this");
  const record_text spaced = writer.copy_spaced("_You_are_in_town._");
  EXPECT_EQ(spaced, " You are in town. ");
  EXPECT_EQ(before, "keep_this");
  EXPECT_STREQ(spaced.c_str(), " You are in town. ");
}

// Underscores at every place of texts from 1 to 40 bytes (shorter than one
// step of the copy, a step and a part, several steps), beside bytes one off
// from an underscore and bytes of 128 and above: only the underscores turn,
// and a plain copy keeps them.
TEST(RecordText, SpacedCopyTurnsEveryUnderscoreAndNothingElse) {
  record_text_writer writer;
  const std::string others = "^`\x7f\xdf\xa0 ?o";
  for (std::size_t length = 1; length <= 40; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      std::string text;
      for (std::size_t i = 0; i < length; ++i) text += others[(i + length) % others.size()];
      text[at] = '_';
      if (at + 3 < length) text[at + 3] = '_';
      std::string expected = text;
      expected[at] = ' ';
      if (at + 3 < length) expected[at + 3] = ' ';
      ASSERT_EQ(writer.copy_spaced(text).view(), expected) << "length " << length << " at " << at;
      ASSERT_EQ(writer.copy(text).view(), text) << "length " << length << " at " << at;
    }
  }
}

// A joined text is the head then the tail, terminated, whichever part is
// empty or longer than one step of the copy, and the texts around it keep
// theirs.
TEST(RecordText, JoinedCopyIsHeadThenTail) {
  struct joined_case {
    const char* head;
    const char* tail;
    const char* expected;
  };
  const joined_case cases[] = {
      {"Map icon ", "icon_camp", "Map icon icon_camp"},
      {"", "icon_town", "icon_town"},
      {"Map icon ", "", "Map icon "},
      {"a_head_longer_than_16", "_and_a_tail_longer_than_16", "a_head_longer_than_16_and_a_tail_longer_than_16"},
  };
  record_text_writer writer;
  for (const joined_case& c : cases) {
    const record_text before = writer.copy("before");
    const record_text joined = writer.copy_joined(c.head, c.tail);
    const record_text after = writer.copy("after");
    EXPECT_EQ(joined, c.expected);
    EXPECT_STREQ(joined.c_str(), c.expected);
    EXPECT_EQ(before, "before");
    EXPECT_EQ(after, "after");
  }
  EXPECT_TRUE(writer.copy_joined("", "").empty());
}

TEST(RecordText, EmptyAndOwnedTexts) {
  record_text_writer writer;
  const record_text none = writer.copy("");
  EXPECT_TRUE(none.empty());
  EXPECT_STREQ(none.c_str(), "");
  EXPECT_STREQ(record_text().c_str(), "");
  EXPECT_STREQ(record_text(static_cast<const char*>(nullptr)).c_str(), "");

  // A text set from a string owns a copy: changing the string later leaves it.
  ruv_string source("mesh_town");
  record_text owned;
  owned = source;
  source.to_upper();
  EXPECT_EQ(owned, "mesh_town");
  EXPECT_STREQ(owned.c_str(), "mesh_town");
  const ruv_string back = owned;
  EXPECT_EQ(back, "mesh_town");
}

}  // namespace
}  // namespace hm
