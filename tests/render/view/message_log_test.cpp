#include "render/view/message_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/resource/material.h"
#include "engine/resource/resource_manager.h"
#include "render/support/test_font.h"
#include "render/support/message_log_materials.h"

namespace hm {
namespace {

class message_log_test : public ::testing::Test {
 protected:
  void SetUp() override {
    test::add_message_log_materials(resources_);
    log_ = std::make_unique<message_log>();
    log_->font = &font_;
    log_->resources = &resources_;
  }
  void TearDown() override { log_.reset(); }

  std::vector<std::string> history() const {
    std::vector<std::string> out;
    for (const ruv_string& s : log_->log_history) out.emplace_back(s.view());
    return out;
  }
  // The summed height of the lines built so far.
  float total_height() const {
    float sum = 0.0f;
    for (float h : log_->log_line_height) sum += h;
    return sum;
  }
  std::size_t quads(int slot) const {
    return log_->log_text_meshes[static_cast<std::size_t>(slot)].get_points().size() / 4;
  }

  resource_manager resources_;  // outlives the log's meshes, which hold its materials
  font_details font_ = test::make_test_font();
  std::unique_ptr<message_log> log_;
};

TEST_F(message_log_test, AddsALineIntoTheSlotBeforeThePrevious) {
  add_message_line(*log_, "ab cd", 0xFFFF0000u);
  EXPECT_EQ(log_->log_slot, 31);
  EXPECT_EQ(quads(31), 5u);
  EXPECT_EQ(log_->log_line_color[31], 0xFFFF0000u);
  EXPECT_EQ(log_->log_line_age[31], 0.0f);
  // Glyph size 0.021 with the test font: glyphs 0.021 high, hanging from -0.03.
  EXPECT_NEAR(log_->log_line_height[31], 0.021f, 1e-6);
  EXPECT_NEAR(total_height(), 0.021f, 1e-6);

  const mesh& text = log_->log_text_meshes[31];
  const mesh& background = log_->log_background_meshes[31];
  ASSERT_NE(text.mat, nullptr);
  ASSERT_NE(background.mat, nullptr);
  EXPECT_EQ(text.mat->name, "ui_font");
  EXPECT_EQ(background.mat->name, "ui_font_background");
  ASSERT_EQ(background.get_points().size(), text.get_points().size());
  for (std::size_t i = 0; i < text.get_points().size(); ++i) {
    EXPECT_FLOAT_EQ(background.get_points()[i].position.x, text.get_points()[i].position.x);
    EXPECT_FLOAT_EQ(background.get_points()[i].position.y, text.get_points()[i].position.y);
  }
  // The first glyph starts 0.02 in (plus its pre-shift), white.
  EXPECT_NEAR(text.get_points()[0].position.x, 0.02f + 0.01f * 0.21f, 1e-6);
  EXPECT_EQ(text.get_vertices()[0].color, 0xFFFFFFFFu);

  add_message_line_default(*log_, "c");
  EXPECT_EQ(log_->log_slot, 30);
  EXPECT_EQ(log_->log_line_color[30], message_default_colour);
  EXPECT_NEAR(total_height(), 0.042f, 1e-6);
  EXPECT_EQ(history(), (std::vector<std::string>{"ab cd", "c"}));

  // Rebuilding a slot empties it first; an empty text leaves an empty slot.
  for (int i = 0; i < 31; ++i) add_message_line_default(*log_, "");
  EXPECT_EQ(log_->log_slot, 31);
  EXPECT_EQ(quads(31), 0u);
  EXPECT_EQ(log_->log_line_height[31], 0.0f);
}

// A font whose glyphs stand on the pen (as a font made from an outline font
// does) still gives a line its whole height, so the drawn lines stack apart:
// glyph size 0.021 scales the test font by 0.21; 'a' rises 0.1 above the pen
// (top -0.03 + 0.021 = -0.009, bottom -0.03) and 'b' 0.03 (top -0.0237,
// bottom -0.0447), so "ab" reaches from -0.009 down to -0.0447.
TEST_F(message_log_test, GlyphsStandingOnThePenGiveTheLineItsWholeHeight) {
  font_.glyphs['a'].y_adjust = 0.1f;
  font_.glyphs['b'].y_adjust = 0.03f;
  add_message_line_default(*log_, "a");
  EXPECT_NEAR(log_->log_line_height[31], 0.021f, 1e-6);
  add_message_line_default(*log_, "ab");
  EXPECT_NEAR(log_->log_line_height[30], 0.0357f, 1e-6);
  EXPECT_NEAR(total_height(), 0.0567f, 1e-6);
}

TEST_F(message_log_test, LongLinesSplitAtTheLastSpaceBefore80) {
  const std::string first(40, 'a');
  const std::string second(40, 'b');
  add_message_line_default(*log_, ruv_string(std::string_view(first + " " + second)));
  EXPECT_EQ(history(), (std::vector<std::string>{first, second}));
  EXPECT_EQ(log_->log_slot, 30);
  EXPECT_EQ(quads(31), 40u);
  EXPECT_EQ(quads(30), 40u);

  // Only a space at position 0: one line, shrunk to fit.
  log_->log_history.clear();
  const std::string lone = " " + std::string(80, 'w');
  add_message_line_default(*log_, ruv_string(std::string_view(lone)));
  EXPECT_EQ(history(), (std::vector<std::string>{lone}));
  EXPECT_EQ(log_->log_slot, 29);
  EXPECT_EQ(quads(29), 81u);
  float right = 0.0f;
  for (const mesh_point& p : log_->log_text_meshes[29].get_points()) right = std::max(right, p.position.x);
  // Shrunk to the 0.8 wide rectangle (unshrunk it would reach 1.7); the
  // first line starts 0.02 in.
  EXPECT_GT(right, 0.75f);
  EXPECT_LE(right, 0.02f + 0.8f);

  // The last space below 80 is taken, and the rest is split again.
  log_->log_history.clear();
  std::string words;
  for (int i = 0; i < 40; ++i) words += "ab ";  // 120 characters, spaces at 2, 5, ... 119
  words.pop_back();
  add_message_line_default(*log_, ruv_string(std::string_view(words)));
  ASSERT_EQ(log_->log_history.size(), 2u);
  EXPECT_EQ(history()[0], words.substr(0, 77));
  EXPECT_EQ(history()[1], words.substr(78));

  // The length that decides is the one without tags; the position is in the text as given.
  log_->log_history.clear();
  const std::string tagged = "<color=red>" + std::string(60, 'a') + " " + std::string(15, 'b') + "</color>";
  add_message_line_default(*log_, ruv_string(std::string_view(tagged)));
  EXPECT_EQ(history(), (std::vector<std::string>{tagged}));
}

// In a window's column a line keeps the log's glyph size and breaks at its
// spaces: with the test font every character advances 0.021, so in a column
// 0.2 wide (0.18 for each row, which starts 0.02 in) no two of these
// four-letter words fit on one row. Rows step 0.9 x 0.021 = 0.0189 apart, so
// four rows stand 3 x 0.0189 + 0.021 = 0.0777 high. Given back its own width
// the log lays the line out on one row again.
TEST_F(message_log_test, InAColumnALineWrapsAtItsSpacesAtItsOwnSize) {
  add_message_line_default(*log_, "ab");
  add_message_line_default(*log_, "aaaa bbbb cccc dddd");
  const mesh& line = log_->log_text_meshes[30];
  const auto rows = [&] {
    std::vector<float> tops;
    for (std::size_t i = 0; i + 3 < line.get_points().size(); i += 4) {
      float top = -1e9f;
      for (std::size_t k = i; k < i + 4; ++k) top = std::max(top, line.get_points()[k].position.y);
      if (std::none_of(tops.begin(), tops.end(), [&](float t) { return std::abs(t - top) < 1e-4f; }))
        tops.push_back(top);
    }
    return tops.size();
  };
  ASSERT_EQ(rows(), 1u);
  EXPECT_NEAR(log_->log_line_height[30], 0.021f, 1e-6);

  set_message_log_width(*log_, 0.2f);
  EXPECT_EQ(quads(30), 19u);  // every character, the spaces too
  EXPECT_EQ(rows(), 4u);
  for (std::size_t i = 0; i + 3 < line.get_points().size(); i += 4) {
    const float height = line.get_points()[i + 2].position.y - line.get_points()[i].position.y;
    EXPECT_NEAR(std::abs(height), 0.021f, 1e-6) << "glyph " << i / 4 << " was shrunk";
  }
  for (const mesh_point& p : line.get_points()) {
    EXPECT_GE(p.position.x, 0.02f);
    EXPECT_LE(p.position.x, 0.2f + 1e-6f);
  }
  EXPECT_NEAR(log_->log_line_height[30], 0.0777f, 1e-5);
  // The background copy follows its line; the short line keeps its row.
  EXPECT_EQ(log_->log_background_meshes[30].get_points().size(), line.get_points().size());
  EXPECT_NEAR(log_->log_line_height[31], 0.021f, 1e-6);
  EXPECT_NEAR(total_height(), 0.0777f + 0.021f, 1e-5);

  set_message_log_width(*log_, 0.0f);
  EXPECT_EQ(rows(), 1u);
  EXPECT_NEAR(total_height(), 0.042f, 1e-5);
  // The history holds each text once, whatever the width it was shown at.
  EXPECT_EQ(history(), (std::vector<std::string>{"ab", "aaaa bbbb cccc dddd"}));
}

// A line split in two (99 characters: twenty four-letter words) in a column
// 0.35 wide, where three words and the space after them fit a row (15 x
// 0.021 = 0.315 from 0.02 in):
// its first part takes its rest in and flows on as one text, seven rows
// (6 x 3 words and 2), 6 x 0.0189 + 0.021 high, the rest's slot empty. Laid
// out apart the first part would end on a row of one word and the rest start
// a row of its own. Once the first part's slot is overwritten, the rest
// stands on its own again.
TEST_F(message_log_test, InAColumnALineSplitInTwoFlowsOnAsOneText) {
  std::string words;
  for (int i = 0; i < 20; ++i) words += "wwww ";
  words.pop_back();
  add_message_line_default(*log_, ruv_string(std::string_view(words)));
  ASSERT_EQ(log_->log_slot, 30);
  ASSERT_EQ(history().size(), 2u);
  // The log's own width keeps the two parts apart.
  EXPECT_EQ(quads(31), 79u);
  EXPECT_EQ(quads(30), 19u);

  set_message_log_width(*log_, 0.35f);
  EXPECT_EQ(quads(31), 99u);
  EXPECT_EQ(quads(30), 0u);
  EXPECT_NEAR(log_->log_line_height[31], 6 * 0.0189f + 0.021f, 1e-5);
  EXPECT_NEAR(log_->log_line_height[30], 0.0f, 1e-6);
  EXPECT_NEAR(total_height(), 6 * 0.0189f + 0.021f, 1e-5);

  // Added while the column stands, the same.
  add_message_line_default(*log_, ruv_string(std::string_view(words)));
  EXPECT_EQ(quads(29), 99u);
  EXPECT_EQ(quads(28), 0u);

  // Twenty-nine more lines: the first copy's first part (slot 31) is overwritten,
  // its rest (slot 30) is the oldest line and shows itself.
  for (int i = 0; i < 29; ++i) add_message_line_default(*log_, "ab");
  EXPECT_EQ(quads(30), 19u);
  EXPECT_EQ(quads(29), 99u);
}

TEST_F(message_log_test, TagsNeverReachTheScreenButStayInTheHistory) {
  add_message_line_default(*log_, "<b>ab</b> <x>c");
  EXPECT_EQ(quads(31), 4u);  // "ab c"
  EXPECT_EQ(history(), (std::vector<std::string>{"<b>ab</b> <x>c"}));
}

TEST_F(message_log_test, RingHistoryAndHiddenLog) {
  for (int i = 0; i < 33; ++i) add_message_line_default(*log_, ruv_string(std::string_view("line " + std::to_string(i))));
  EXPECT_EQ(log_->log_slot, 31);  // the 33rd line took the slot of the first

  for (int i = 33; i < 105; ++i) add_message_line_default(*log_, ruv_string(std::string_view("line " + std::to_string(i))));
  ASSERT_EQ(log_->log_history.size(), 101u);
  EXPECT_EQ(history().front(), "line 4");
  EXPECT_EQ(history().back(), "line 104");

  log_->log_visible = 0;
  const std::int32_t slot = log_->log_slot;
  add_message_line_default(*log_, "hidden");
  EXPECT_EQ(log_->log_slot, slot);
  EXPECT_EQ(log_->log_history.size(), 100u);  // trimmed, nothing added
  EXPECT_NE(history().back(), "hidden");

  // Without a font the line is still recorded, with an empty slot.
  log_->log_visible = 1;
  log_->font = nullptr;
  add_message_line_default(*log_, "no font");
  EXPECT_EQ(history().back(), "no font");
  EXPECT_EQ(quads(log_->log_slot), 0u);
}

TEST_F(message_log_test, LinesAgeUntilClearedThenEverySlotIsEmptyAndTheMaterialsLetGo) {
  add_message_line(*log_, "ab", 0xFF102030u);
  age_message_log(*log_, 3.0f);
  add_message_line(*log_, "ab\ncd", 0x80405060u);  // two rows: twice as high
  EXPECT_GT(log_->log_line_height[30], log_->log_line_height[31] * 1.5f);
  age_message_log(*log_, 7.5f);
  EXPECT_FLOAT_EQ(log_->log_line_age[31], 10.5f);
  EXPECT_FLOAT_EQ(log_->log_line_age[30], 7.5f);
  EXPECT_EQ(log_->log_line_age[0], message_unused_age);  // a never-used slot does not age past "long faded"
  age_message_log(*log_, 2.0f * message_unused_age);
  EXPECT_EQ(log_->log_line_age[31], message_unused_age);

  ASSERT_NE(log_->log_text_meshes[31].mat, nullptr);
  clear_message_log(*log_);
  for (int s = 0; s < message_log_slots; ++s) {
    EXPECT_EQ(quads(s), 0u);
    EXPECT_EQ(log_->log_line_age[static_cast<std::size_t>(s)], message_unused_age);
  }
  EXPECT_EQ(total_height(), 0.0f);
  EXPECT_EQ(log_->log_history.size(), 2u);  // the history stays
  for (const material* m : resources_.materials) EXPECT_EQ(m->use_count, 0) << m->name.c_str();
}

}  // namespace
}  // namespace hm
