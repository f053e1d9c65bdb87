// The quest log's lists by status, the list's height and a row's text, and
// the list as drawn: its first row at the top of the list area, on a ground.
#include <gtest/gtest.h>

#include "engine/resource/mesh.h"
#include "module/text/translation_table.h"
#include "render/support/test_font.h"
#include "script/support/fake_script_host.h"
#include "screens/notes/quests_window.h"
#include "widgets/support/ui_test_support.h"
#include "widgets/widget/container.h"
#include "widgets/widget/widget_kinds.h"
#include "widgets/windows/window_manager.h"
#include "screens/window_table/window_table.h"

namespace hm {
namespace {

TEST(quest_log, lists_by_status) {
  // 0 never started, 1 started, 2 started and concluded, 3 concluded but
  // never started, 4 started with other bits.
  const std::vector<std::uint32_t> statuses = {0x0, 0x100, 0x300, 0x200, 0x1528};
  EXPECT_EQ(quests_of_mode(statuses, 0), (std::vector<std::int32_t>{1, 4}));
  EXPECT_EQ(quests_of_mode(statuses, 1), (std::vector<std::int32_t>{2}));
  EXPECT_TRUE(quests_of_mode(statuses, 2).empty());
  EXPECT_TRUE(quests_of_mode(statuses, -1).empty());
}

TEST(quest_log, list_height_and_row_text) {
  EXPECT_FLOAT_EQ(quest_list_height(0), 0.56f);
  EXPECT_FLOAT_EQ(quest_list_height(11), 0.56f);
  EXPECT_NEAR(quest_list_height(12), 0.57f, 1e-6f);
  EXPECT_EQ(quest_row_text("Rescue", 0x1, 0x100 | 40), "Rescue (40%)");
  EXPECT_EQ(quest_row_text("Rescue", 0x2, 0x100 | 40), "Rescue");
  // A name with a percent sign is not a format.
  EXPECT_EQ(quest_row_text("100% %s", 0x1, 0x100 | 5), "100% %s (5%)");
}

// The chosen quest's lines from the hour it was given, the day now, its text,
// flags and status: the day given counts from 1, the days since are whole
// calendar days, the progression is the status word's low byte.
TEST(quest_log, text_lines) {
  g_translation_table.set_translation("ui_given_on_date", "given %d");
  g_translation_table.set_translation("ui_days_since_given", "since %d");
  g_translation_table.set_translation("ui_quest_progression_number", "at %d%%");
  struct row {
    const char* name;
    quest_text_facts facts;
    std::vector<std::string> lines;
  };
  const row rows[] = {
      {"given at the first hour, the same day", {0, 0, "Go.", 0x0, 0x100}, {"given 1", "since 0", "Go."}},
      // Hour 47 is the last of day 2; day index 3 is the fourth day.
      {"the last hour of a day", {47, 3, "Go.", 0x0, 0x100}, {"given 2", "since 2", "Go."}},
      {"given late, looked at early the next day", {23, 1, "Go.", 0x0, 0x100}, {"given 1", "since 1", "Go."}},
      {"progression shown", {30, 2, "Go.", 0x1, 0x100 | 75}, {"given 2", "since 1", "Go.", "at 75%"}},
      {"progression kept but not shown", {30, 2, "Go.", 0x2, 0x100 | 75}, {"given 2", "since 1", "Go."}},
      {"started by module code, never given", {-1, 4, "Go.", 0x1, 0x100 | 5}, {"Go.", "at 5%"}},
  };
  for (const row& r : rows) EXPECT_EQ(quest_text_lines(r.facts), r.lines) << r.name;
}

// A quest's text laid in lines of the box's width: with the layout font at
// size 0.1 every letter and space advances 0.1, so a width of 0.35 holds
// three characters.
TEST(quest_log, text_in_lines) {
  const font_details font = test::make_test_font();
  struct row {
    const char* text;
    std::vector<std::string> lines;
  };
  const row rows[] = {
      {"ab cd", {"ab", "cd"}},
      {"a b c", {"a b", "c"}},
      // A word wider than the box stands alone rather than being cut.
      {"ab abcd a", {"ab", "abcd", "a"}},
      // The blank line between the text and what is said of the giver stays.
      {"ab\n\ncd", {"ab", "", "cd"}},
      {"", {""}},
  };
  for (const row& r : rows) EXPECT_EQ(quest_text_in_lines(&font, r.text, 0.1f, 0.35f), r.lines) << r.text;
  EXPECT_EQ(quest_text_in_lines(nullptr, "ab cd", 0.1f, 0.35f), std::vector<std::string>{"ab cd"});
}

class QuestsWindow : public test::ui_test {
 protected:
  void SetUp() override {
    test::ui_test::SetUp();
    host.module.quests = 3;
    host.module.quest_status_words = {{0, 0x100}, {1, 0x0}, {2, 0x100 | 40}};
    create_game_windows(g_window_manager);
  }
  void TearDown() override {
    g_window_manager.destroy_game_windows();
    test::ui_test::TearDown();
  }
  test::fake_script_host host;
};

TEST_F(QuestsWindow, TheFirstRowsStandAtTheTopOfTheListOnADarkGround) {
  g_window_manager.set_window(window_id::quests);
  auto* w = dynamic_cast<quests_window*>(g_window_manager.window(window_id::quests));
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->rows.size(), 2u);
  step(0.9f, 0.7f);  // a frame: the list places its content
  // The list area runs from y 0.11 to 0.69; a list of 0.56 holds row i at
  // 0.51 - 0.04 i inside it, so the first row lies at 0.62 (list at the
  // area's foot) to 0.64 (list at its head), and both rows inside the area.
  const float area_top = 0.11f + 0.58f;
  EXPECT_GE(w->rows[0]->absolute_position.y, 0.62f - 1e-5f);
  EXPECT_LE(w->rows[0]->absolute_position.y, 0.64f + 1e-5f);
  EXPECT_NEAR(w->rows[0]->absolute_position.y - w->rows[1]->absolute_position.y, 0.04f, 1e-5f);
  EXPECT_LE(w->rows[0]->absolute_position.y + w->rows[0]->size.y, area_top + 1e-5f);
  // The ground: black and whole (nothing of the window's picture shows
  // through it: the mesh's own colour leaves its black as it is and it is
  // not blended), the list's own size.
  const mesh* ground = w->list->content->get_mesh(slot_background);
  ASSERT_NE(ground, nullptr);
  const ui_vec2 span = mesh_span(*ground);
  EXPECT_FLOAT_EQ(span.x, 0.32f);
  EXPECT_FLOAT_EQ(span.y, 0.56f);
  for (const mesh_vertex& v : ground->vertices) EXPECT_EQ(v.color, 0xFF000000u);
  EXPECT_EQ(ground->color, 0xFFFFFFFFu);
  EXPECT_EQ(ground->force_blend, 0);
}

// Fifteen quests make a list of 15 x 0.04 + 0.09 = 0.69 in a box 0.58 high:
// the bar shows. It stands where the window puts it, (0.48, 0.1), 0.02 wide
// and 0.6 long, whatever the size of the looks it is made from (here twice as
// wide and shorter than it); its handle covers 0.58 / 0.69 of it and starts
// at the top, with the list's first rows in view. The bar is drawn once, in
// the window's own view.
class QuestsWindowLongList : public QuestsWindow {
 protected:
  void SetUp() override {
    QuestsWindow::SetUp();
    host.module.quests = 15;
    for (int q = 0; q < 15; ++q) host.module.quest_status_words[q] = 0x100;
    register_look("scrollbar", 0.04f, 0.5f);
    register_look("scrollbar_handle", 0.04f, 0.25f);
  }
};

TEST_F(QuestsWindowLongList, TheBarStandsBesideTheListAtItsOwnPlaceAndLength) {
  g_window_manager.set_window(window_id::quests);
  auto* w = dynamic_cast<quests_window*>(g_window_manager.window(window_id::quests));
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->rows.size(), 15u);
  step(0.9f, 0.7f);
  scrollbar* bar = w->list->scroll_bars[1];
  ASSERT_NE(bar, nullptr);
  expect_bar_in(*bar, *w->root, {0.48f, 0.1f}, {0.02f, 0.6f}, 0.6f * 0.58f / 0.69f);
  EXPECT_NEAR(bar->handle_point(), 0.6f - 0.6f * 0.58f / 0.69f, 1e-4f);
  // The first row at the box's top: the list moved down by its 0.11 beyond the box.
  EXPECT_NEAR(w->rows[0]->absolute_position.y, 0.11f + 0.69f - 0.05f - 0.11f, 1e-4f);
  // The list box itself keeps its place and size.
  EXPECT_NEAR(w->list->absolute_position.x, 0.1f, 1e-5f);
  EXPECT_NEAR(w->list->absolute_position.y, 0.11f, 1e-5f);
  EXPECT_NEAR(w->list->size.x, 0.32f, 1e-5f);
  EXPECT_NEAR(w->list->size.y, 0.58f, 1e-5f);

  // A drag to the foot of the bar brings the list's last row into the box.
  bar->set_float_value(bar->float_min);
  bar->raise_event(ui_event::clicked);
  step(0.9f, 0.7f);
  EXPECT_NEAR(w->rows[14]->absolute_position.y, 0.11f + 0.69f - 0.05f - 14 * 0.04f, 1e-4f);
}

// The wheel moves the bar's handle from where it starts by wheel x 0.0005 x
// handle length / bar length, and the list follows. From the top (handle
// start 0.6 - h, h = 0.6 x 0.58 / 0.69) a wheel of -120 moves it down by
// 0.06 x h / 0.6; the list, 0.11 longer than its box, then stands that
// share of its way down: the first row 0.64 + 0.11 x (1 - start / (0.6 - h)).
TEST_F(QuestsWindowLongList, TheWheelMovesTheHandleByItsShareOfTheBar) {
  g_window_manager.set_window(window_id::quests);
  auto* w = dynamic_cast<quests_window*>(g_window_manager.window(window_id::quests));
  ASSERT_NE(w, nullptr);
  step(0.2f, 0.4f);
  scrollbar* bar = w->list->scroll_bars[1];
  ASSERT_NE(bar, nullptr);
  const float h = 0.6f * 0.58f / 0.69f;
  ASSERT_NEAR(bar->handle_point(), 0.6f - h, 1e-4f);
  step(0.2f, 0.4f, {{mouse_record::kind::wheel, -120, 0, false}});
  w->frame(0.016f);
  step(0.2f, 0.4f);
  const float start = 0.6f - h - 120.0f * 0.0005f * h / 0.6f;
  EXPECT_NEAR(bar->handle_point(), start, 1e-4f);
  EXPECT_NEAR(w->rows[0]->absolute_position.y, 0.64f + 0.11f * (1.0f - start / (0.6f - h)), 1e-4f);
}

}  // namespace
}  // namespace hm
