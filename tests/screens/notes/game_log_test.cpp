// The game log's text from the message history (whole entries only, the last
// hundred in order), its window sending a link's click to the notes, and a
// long log drawn within the screen, its scroll area cutting what runs past.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/app/input_state.h"
#include "script/host/script_host.h"
#include "screens/notes/game_log_window.h"
#include "widgets/support/drawn_window_check.h"
#include "widgets/support/ui_test_support.h"
#include "widgets/text/rich_text.h"
#include "widgets/widget/container.h"
#include "widgets/widget/widget_kinds.h"
#include "widgets/windows/window_manager.h"
#include "screens/window_table/window_table.h"

namespace hm {
namespace {

std::string history_of(int entries) {
  std::string h;
  for (int i = 0; i < entries; ++i) {
    if (i) h += '|';
    h += "day " + std::to_string(i) + "|-1|msg " + std::to_string(i);
  }
  return h;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from <= text.size()) {
    const std::size_t nl = text.find('\n', from);
    out.push_back(text.substr(from, nl == std::string::npos ? std::string::npos : nl - from));
    if (nl == std::string::npos) break;
    from = nl + 1;
  }
  return out;
}

TEST(game_log_text, entries_are_whole_and_aligned) {
  struct log_case {
    const char* history;
    const char* shown;
  };
  const log_case cases[] = {
      {"", ""},
      {"d1|-1", ""},
      {"d1|-1|hello", "d1\thello"},
      {"d1|-1|hello|d2|5|there", "d1\thello\nd2\tthere"},
      // A trailing bar or a cut last entry is left out, never read past.
      {"d1|-1|hello|", "d1\thello"},
      {"d1|-1|hello|d2|5", "d1\thello"},
  };
  for (const log_case& c : cases) EXPECT_EQ(game_log_text(c.history), c.shown) << c.history;
}

TEST(game_log_text, a_long_log_shows_its_last_hundred_entries_in_order) {
  for (const std::string& history : {history_of(1000), history_of(1000) + "|", history_of(1000) + "|day x|-1"}) {
    const std::vector<std::string> lines = lines_of(game_log_text(history));
    ASSERT_EQ(lines.size(), 100u);
    for (int i = 0; i < 100; ++i)
      EXPECT_EQ(lines[static_cast<std::size_t>(i)], "day " + std::to_string(900 + i) + "\tmsg " + std::to_string(900 + i));
  }
  EXPECT_EQ(lines_of(game_log_text(history_of(99))).size(), 99u);
}

class game_log_window_test : public test::ui_test {
 protected:
  void SetUp() override {
    test::ui_test::SetUp();
    create_game_windows(g_window_manager);
  }
  void TearDown() override {
    g_window_manager.destroy_game_windows();
    g_input_state = input_state{};
    current_script_host().campaign->game_words() = game_script_words{};
    test::ui_test::TearDown();
  }
  // The game log window opened on the game log's tab from the map; null when
  // it did not build its text.
  static game_log_window* open_game_log() {
    auto* log = dynamic_cast<game_log_window*>(g_window_manager.window(window_id::game_log));
    if (!log) return nullptr;
    log->mode = 1;
    log->return_window = window_id::world_map;
    g_window_manager.set_window(window_id::game_log);
    return log->text ? log : nullptr;
  }
};

TEST_F(game_log_window_test, a_link_clicked_with_escape_opens_the_notes) {
  game_script_words& w = current_script_host().campaign->game_words();
  w.message_history = ruv_string("day 1|-1|Met <trp=3>the captain</>");
  game_window* notes = g_window_manager.window(window_id::note);
  ASSERT_NE(notes, nullptr);
  g_window_manager.set_window(window_id::world_map);
  game_log_window* log = open_game_log();
  ASSERT_NE(log, nullptr);
  ASSERT_FALSE(log->text->links.empty());

  // The release lands on the link in the same frame Escape comes up.
  const link_rect& r = log->text->links.front();
  const float x = log->text->absolute_position.x + (r.lower.x + r.upper.x) * 0.5f;
  const float y = log->text->absolute_position.y + (r.lower.y + r.upper.y) * 0.5f;
  step(x, y);
  step(x, y, {button(0, true)});
  step(x, y, {button(0, false)});
  g_input_state.previous_keys[1] = 1;
  log->frame(0.016f);

  EXPECT_EQ(g_window_manager.top_id(), window_id::note);
  EXPECT_EQ(w.notes_kind, link_kind::troop);
  EXPECT_EQ(w.notes_id, 3);
  EXPECT_EQ(notes->return_window, window_id::world_map);
}

TEST_F(game_log_window_test, the_shown_texts_tab_stands_down_and_the_others_up) {
  auto* log = dynamic_cast<game_log_window*>(g_window_manager.window(window_id::game_log));
  ASSERT_NE(log, nullptr);
  for (const std::int32_t mode : {1, 0}) {
    log->mode = mode;
    log->return_window = window_id::world_map;
    g_window_manager.set_window(window_id::game_log);
    const note_tab shown = mode == 1 ? note_tab::game_log : note_tab::recent_messages;
    for (int i = 0; i < note_tab_count; ++i) {
      auto* b = dynamic_cast<button_widget*>(log->tabs[static_cast<std::size_t>(i)]);
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->shows_down_look(), i == static_cast<int>(shown)) << mode << " " << i;
    }
    // Clicking the shown tab again leaves it down and asks for nothing.
    auto* b = dynamic_cast<button_widget*>(log->tabs[static_cast<std::size_t>(shown)]);
    b->handle_event(ui_event::press);
    b->handle_event(ui_event::release);
    EXPECT_TRUE(b->shows_down_look());
    EXPECT_FALSE(b->has_event(ui_event::clicked));
  }
}

bool any_off_the_screen(const std::vector<std::string>& findings) {
  return std::any_of(findings.begin(), findings.end(),
                     [](const std::string& f) { return f.find("off the screen") != std::string::npos; });
}

// A hundred entries run far below the screen; the scroll area shows the last
// 0.64 of them and cuts the rest, so nothing is drawn off the screen. The
// area moved so that its lines do run past the screen's edge is found.
TEST_F(game_log_window_test, a_long_log_is_cut_by_its_scroll_area_and_only_text_drawn_off_the_screen_is_found) {
  current_script_host().campaign->game_words().message_history = ruv_string(history_of(1000));
  game_log_window* log = open_game_log();
  ASSERT_NE(log, nullptr);
  ASSERT_NE(log->area, nullptr);
  step(0.5f, 0.5f);
  // The text is much taller than the screen: most of it lies outside the
  // scroll area.
  ASSERT_GT(log->text->size.y, 1.5f);
  const std::vector<std::string> drawn = test::check_drawn_screen();
  EXPECT_FALSE(any_off_the_screen(drawn)) << (drawn.empty() ? "" : drawn.front());

  struct moved {
    const char* what;
    void (*move)(game_log_window&);
  };
  const moved cases[] = {
      // Past the right edge: the lines are drawn there.
      {"scroll area past the right edge",
       [](game_log_window& w) { w.area->set_position({0.9f, w.area->local_position.y}); }},
      // Below the bottom: the lines the area shows run under the screen.
      {"scroll area below the bottom",
       [](game_log_window& w) { w.area->set_position({w.area->local_position.x, -0.3f}); }},
  };
  for (const moved& c : cases) {
    SCOPED_TRACE(c.what);
    g_window_manager.set_window(window_id::game_log);
    ASSERT_NE(log->area, nullptr);
    c.move(*log);
    g_window_manager.frame(0.016f);
    step(0.5f, 0.5f);
    EXPECT_TRUE(any_off_the_screen(test::check_drawn_screen()));
  }
}

// A log taller than its box shows its bar in the window by itself, just right
// of the text's box, (0.03 + 0.915 + 0.01, 0.08), 0.01 wide and as long as the
// box (0.64), whatever the size of the looks it is made from (here four times
// as wide and shorter than it); its handle covers 0.64 of the text's height
// (the text and its 0.001 of room), and it is drawn once, by the window.
TEST_F(game_log_window_test, a_long_logs_bar_stands_beside_the_text_at_its_own_length) {
  register_look("scrollbar", 0.04f, 0.5f);
  register_look("scrollbar_handle", 0.04f, 0.25f);
  current_script_host().campaign->game_words().message_history = ruv_string(history_of(1000));
  game_log_window* log = open_game_log();
  ASSERT_NE(log, nullptr);
  ASSERT_NE(log->area, nullptr);
  step(0.5f, 0.5f);
  const float text_height = log->text->size.y;
  ASSERT_GT(text_height, 0.64f);
  scrollbar* bar = log->area->scroll_bars[1];
  ASSERT_NE(bar, nullptr);
  expect_bar_in(*bar, *log->root, {0.955f, 0.08f}, {0.01f, 0.64f}, 0.64f * 0.64f / (text_height + 0.001f));
  // The box keeps its place and size.
  EXPECT_NEAR(log->area->absolute_position.x, 0.03f, 1e-5f);
  EXPECT_NEAR(log->area->absolute_position.y, 0.08f, 1e-5f);
  EXPECT_NEAR(log->area->size.x, 0.915f, 1e-5f);
  EXPECT_NEAR(log->area->size.y, 0.64f, 1e-5f);
}

}  // namespace
}  // namespace hm
