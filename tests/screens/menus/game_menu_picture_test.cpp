// The sample's first game menu drawn offscreen on OpenGL as the application
// draws it, and the picture held against what a player must see: the painted
// sheet behind the whole screen and the menu's dark text inside its box.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "../../module/support/module_test_support.h"
#include "../../render/support/gl_test_device.h"
#include "../../widgets/support/application_frame.h"
#include "../../screens/support/sample_picture_game.h"
#include "campaign/game/campaign_game.h"
#include "engine/core/random.h"
#include "engine/device/device_resources.h"
#include "engine/resource/resource_manager.h"
#include "engine/text/font_details.h"
#include "module/loading/game.h"
#include "module/loading/module_loading.h"
#include "module/loading/module_script_host.h"
#include "module/loading/module_start.h"
#include "module/loading/new_game.h"
#include "platform/png_file.h"
#include "render/shadow/render_pass_state.h"
#include "render/view/message_log.h"
#include "render/view/interface_view.h"
#include "render/view/scene_view.h"
#include "script/host/script_host.h"
#include "screens/menus/game_menu_window.h"
#include "widgets/widget/mesh_builders.h"
#include "widgets/widget/container.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/window_manager.h"
#include "screens/window_table/window_table.h"

namespace hm {
namespace {

namespace gpu = platform::gpu;

constexpr std::uint32_t width = 400;
constexpr std::uint32_t height = 300;

class GameMenuPicture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    state_ = std::make_unique<suite_state>();
    test::open_sample_picture_game(*state_, "game menu picture", width, height);
    if (!state_->gl) return;
    gpu::device& device = *state_->device;
    test::attach_game_scene_view(device, 15);
    read_font_details(state_->font, "Data\\font_data.xml");
    g_ui_manager.default_font = &state_->font;
    create_game_windows(g_window_manager);
  }

  static void TearDownTestSuite() {
    if (state_->gl) {
      g_window_manager.destroy_game_windows();
      g_ui_manager.default_font = nullptr;
    }
    test::close_sample_picture_game(*state_);
    state_.reset();
  }

  void SetUp() override {
    if (!state_->gl) GTEST_SKIP() << "no OpenGL 3.3 context on this machine";
  }

  struct suite_state : test::sample_picture_game {
    font_details font;
  };
  static std::unique_ptr<suite_state> state_;
};

std::unique_ptr<GameMenuPicture::suite_state> GameMenuPicture::state_;

std::uint32_t red(std::uint32_t c) { return (c >> 16) & 0xFFu; }
std::uint32_t green(std::uint32_t c) { return (c >> 8) & 0xFFu; }
std::uint32_t blue(std::uint32_t c) { return c & 0xFFu; }

// Parchment: light and warm (red over blue), unlike the cleared green and the
// dark ink.
bool parchment(std::uint32_t c) { return red(c) > 150 && red(c) > blue(c) + 30 && green(c) > blue(c); }
// The frame around the sheet: its dark wood, or its gilt edge (blue far
// below red). The sheet itself, darkened towards the screen's edges, is
// neither.
bool frame_pixel(std::uint32_t c) { return red(c) < 110 || blue(c) + 60 < red(c); }
bool ink(std::uint32_t c) { return red(c) < 90 && green(c) < 90 && blue(c) < 90; }

template <typename Test>
int count_in(const std::vector<std::uint32_t>& p, const view_rectangle& r, Test test) {
  int n = 0;
  for (std::uint32_t y = r.y; y < r.y + r.height && y < height; ++y)
    for (std::uint32_t x = r.x; x < r.x + r.width && x < width; ++x)
      if (test(p[std::size_t{y} * width + x])) ++n;
  return n;
}

TEST_F(GameMenuPicture, TheFirstMenuShowsItsSheetAndItsText) {
  current_script_host().campaign->game_words().current_menu = 0;
  ASSERT_TRUE(g_window_manager.set_window(window_id::game_menu));
  auto* w = dynamic_cast<game_menu_window*>(g_window_manager.top());
  ASSERT_NE(w, nullptr);
  ASSERT_FALSE(w->text_widget->text.empty());
  w->frame(0.0f);
  clear_message_log(g_ui_manager.messages);
  const std::vector<std::uint32_t> shown =
      test::draw_application_frame(*state_->device, width, height, true, [](std::uint32_t, std::uint32_t) {});
  ASSERT_EQ(shown.size(), std::size_t{width} * height);

  // The sheet covers the screen: the right side, where neither text nor
  // options stand, is parchment almost everywhere.
  const view_rectangle right = interface_area_pixels(0.72f, 0.05f, 0.24f, 0.65f, width, height);
  EXPECT_GT(count_in(shown, right, parchment), static_cast<int>(right.width * right.height) * 9 / 10);
  // The frame darkens the screen's edge.
  const view_rectangle edge = {0, height / 2, 2, 20};
  EXPECT_EQ(count_in(shown, edge, parchment), 0);

  // The menu's text is drawn in its box, on the sheet: ink and parchment both.
  const scrollable_container& panel = *w->text_panel;
  const view_rectangle box = interface_area_pixels(panel.absolute_position.x, panel.absolute_position.y,
                                                   panel.size.x, panel.size.y, width, height);
  const int area = static_cast<int>(box.width * box.height);
  const int inked = count_in(shown, box, ink);
  EXPECT_GT(inked, 150) << inked;
  EXPECT_LT(inked, area / 3) << inked;
  EXPECT_GT(count_in(shown, box, parchment), area / 2);
  // ... and only on the sheet: what the text changes in the picture lies
  // between the frame's edges, row by row, as the sheet shows without it.
  {
    w->text_widget->hide();
    const std::vector<std::uint32_t> bare =
        test::draw_application_frame(*state_->device, width, height, true, [](std::uint32_t, std::uint32_t) {});
    w->text_widget->show();
    ASSERT_EQ(bare.size(), shown.size());
    int changed = 0;
    int on_frame = 0;
    for (std::uint32_t y = 0; y < height; ++y) {
      // Where the row's sheet starts: right of the frame's last pixel in
      // the screen's left third.
      std::uint32_t left = 0;
      for (std::uint32_t x = 0; x < width / 3; ++x)
        if (frame_pixel(bare[std::size_t{y} * width + x])) left = x + 1;
      for (std::uint32_t x = 0; x < width; ++x)
        if (bare[std::size_t{y} * width + x] != shown[std::size_t{y} * width + x]) {
          ++changed;
          on_frame += x < left ? 1 : 0;
        }
    }
    EXPECT_GT(changed, 150);
    EXPECT_EQ(on_frame, 0) << "the menu's text is written over the frame";
  }

  // The message log stands in the free column right of the options: what
  // its lines (a short one and one near the split length) change in the
  // picture lies right of x 0.71, and they change it there, on the sheet:
  // never on its gilt edge or the frame beyond.
  const font_details* kept_font = g_ui_manager.messages.font;
  g_ui_manager.messages.font = &state_->font;
  add_message_line(g_ui_manager.messages, "You got 300 silver.", 0xFFFFFFFFu);
  add_message_line(g_ui_manager.messages,
                   "Lord Aldric asks you to clear the looters from the road before the next market day.",
                   0xFFD0F0C8u);
  const std::vector<std::uint32_t> with_log =
      test::draw_application_frame(*state_->device, width, height, true, [](std::uint32_t, std::uint32_t) {});
  ASSERT_EQ(with_log.size(), shown.size());
  // Kept beside the build for a person to look at.
  platform::write_argb_png(HOOFMARCH_BINARY_DIR "/game_menu_picture.png", width, height, with_log);
  const auto column = static_cast<std::uint32_t>(0.71f * static_cast<float>(width));
  int changed_left = 0;
  int changed_right = 0;
  int changed_on_edge = 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    // Where the row's sheet ends: the first pixel right of the column that
    // is frame in the picture without the log.
    std::uint32_t edge = column;
    while (edge < width && !frame_pixel(shown[std::size_t{y} * width + edge])) ++edge;
    for (std::uint32_t x = 0; x < width; ++x)
      if (shown[std::size_t{y} * width + x] != with_log[std::size_t{y} * width + x]) {
        ++(x < column ? changed_left : changed_right);
        changed_on_edge += x >= edge ? 1 : 0;
      }
  }
  EXPECT_EQ(changed_left, 0);
  EXPECT_GT(changed_right, 100);
  EXPECT_EQ(changed_on_edge, 0);
  clear_message_log(g_ui_manager.messages);
  g_ui_manager.messages.font = kept_font;

  g_window_manager.set_window(window_id::main_menu);
}

// The debrief over the finished battle: its parchment box with the button.
TEST_F(GameMenuPicture, TheDebriefStandsOnItsSheet) {
  ASSERT_TRUE(g_window_manager.set_window(window_id::main_menu));
  g_window_manager.push_window(window_id::debrief);
  ASSERT_EQ(g_window_manager.top_id(), window_id::debrief);
  const std::vector<std::uint32_t> shown =
      test::draw_application_frame(*state_->device, width, height, true, [](std::uint32_t, std::uint32_t) {});
  platform::write_argb_png(HOOFMARCH_BINARY_DIR "/debrief_picture.png", width, height, shown);
  // The box stands at (0.2, 0.15), 0.6 by 0.45; above its button it is sheet.
  const view_rectangle upper = interface_area_pixels(0.25f, 0.35f, 0.5f, 0.2f, width, height);
  EXPECT_GT(count_in(shown, upper, parchment), static_cast<int>(upper.width * upper.height) * 9 / 10);
  g_window_manager.set_window(window_id::main_menu);
}

// After a battle the debrief's parchment holds the battle's last lines:
// what the battle said as it ended, and what the debrief's frame moves into
// the log from the queue (its end's gains). They read inside the box, above
// Done, and nowhere else.
TEST_F(GameMenuPicture, TheDebriefReadsTheBattlesLastLinesInItsParchment) {
  ASSERT_TRUE(g_window_manager.set_window(window_id::main_menu));
  clear_message_log(g_ui_manager.messages);
  const font_details* kept_font = g_ui_manager.messages.font;
  g_ui_manager.messages.font = &state_->font;
  g_window_manager.push_window(window_id::debrief);
  ASSERT_EQ(g_window_manager.top_id(), window_id::debrief);
  const std::vector<std::uint32_t> empty =
      test::draw_application_frame(*state_->device, width, height, true, [](std::uint32_t, std::uint32_t) {});
  add_message_line(g_ui_manager.messages, "Looter was killed by Farmer.", 0xFFFFFFFFu);
  add_message_line(g_ui_manager.messages,
                   "The enemy has nobody left standing: the field is yours. 7 of your side still stand.",
                   0xFF60D050u);
  g_ui_manager.pending_messages.push(ruv_string("You got 40 silver."), 0xFFFFFFFFu);
  g_window_manager.frame(0.02f);
  const std::vector<std::uint32_t> filled =
      test::draw_application_frame(*state_->device, width, height, true, [](std::uint32_t, std::uint32_t) {});
  platform::write_argb_png(HOOFMARCH_BINARY_DIR "/debrief_picture.png", width, height, filled);
  // Inside: the box (0.2, 0.15), 0.6 by 0.45, above its button's top at
  // 0.24.
  const view_rectangle inside = interface_area_pixels(0.2f, 0.24f, 0.6f, 0.36f, width, height);
  int changed_inside = 0;
  int changed_outside = 0;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      if (empty[std::size_t{y} * width + x] == filled[std::size_t{y} * width + x]) continue;
      const bool in = x >= inside.x && x < inside.x + inside.width && y >= inside.y && y < inside.y + inside.height;
      ++(in ? changed_inside : changed_outside);
    }
  EXPECT_GT(changed_inside, 300) << changed_inside;
  EXPECT_EQ(changed_outside, 0);
  // The three lines, the queued one flushed by the debrief's frame; the
  // long one is split in two as the log splits every line past its length.
  int lines = 0;
  for (float age : g_ui_manager.messages.log_line_age) lines += age < message_log_seconds ? 1 : 0;
  EXPECT_EQ(lines, 4);

  // Closed, the log goes back to its own place.
  g_window_manager.set_window(window_id::main_menu);
  EXPECT_FLOAT_EQ(g_ui_manager.message_log_x, message_log_left);
  EXPECT_FLOAT_EQ(g_ui_manager.message_log_offset, 0.0f);
  clear_message_log(g_ui_manager.messages);
  g_ui_manager.messages.font = kept_font;
}

}  // namespace
}  // namespace hm
