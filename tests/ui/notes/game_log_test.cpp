// The game log's text from the message history (whole entries only, the last
// hundred in order) and its window sending a link's click to the notes.
#include <gtest/gtest.h>

#include <string>

#include "engine/app/input_state.h"
#include "script/host/script_host.h"
#include "ui/notes/game_log_window.h"
#include "ui/support/ui_test_support.h"
#include "ui/text/rich_text.h"
#include "ui/widget/widget_kinds.h"
#include "ui/windows/window_manager.h"

namespace hm {
namespace {

// Builds entries of three bar-separated fields (date, a number, message), with bars only between
// entries: 2 gives "day 0|-1|msg 0|day 1|-1|msg 1".
std::string history_of(int entries) {
  std::string h;
  for (int i = 0; i < entries; ++i) {
    if (i) h += '|';
    h += "day " + std::to_string(i) + "|-1|msg " + std::to_string(i);
  }
  return h;
}

// Splits on line feeds and keeps empty pieces, so "" gives one empty line and "a\n" gives "a" and
// "".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  // With <= a trailing line feed yields a last empty piece, so a log text ending in one would fail
  // the count checks below.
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
  // Each entry needs all three fields; it shows as date, tab, message, and entries are joined by
  // line feeds with none after the last.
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
  // The three histories (whole, with a trailing bar, with a cut entry "day x|-1") must all show
  // entries 900 to 999, so the extras add no line.
  for (const std::string& history : {history_of(1000), history_of(1000) + "|", history_of(1000) + "|day x|-1"}) {
    const std::vector<std::string> lines = lines_of(game_log_text(history));
    ASSERT_EQ(lines.size(), 100u);
    for (int i = 0; i < 100; ++i)
      EXPECT_EQ(lines[static_cast<std::size_t>(i)], "day " + std::to_string(900 + i) + "\tmsg " + std::to_string(900 + i));
  }
  // Under a hundred entries, every one is shown.
  EXPECT_EQ(lines_of(game_log_text(history_of(99))).size(), 99u);
}

class game_log_window_test : public test::ui_test {
 protected:
  void SetUp() override {
    test::ui_test::SetUp();
    g_window_manager.create_game_windows();
  }
  // Input state and game words are global, so they are reset here; otherwise the next test would
  // see this one's history and keys.
  void TearDown() override {
    g_window_manager.destroy_game_windows();
    g_input_state = input_state{};
    current_script_host().campaign->game_words() = game_script_words{};
    test::ui_test::TearDown();
  }
};

TEST_F(game_log_window_test, a_link_clicked_with_escape_opens_the_notes) {
  game_script_words& w = current_script_host().campaign->game_words();
  w.message_history = ruv_string("day 1|-1|Met <trp=3>the captain</>");
  game_window* notes = g_window_manager.window(window_id::note);
  ASSERT_NE(notes, nullptr);
  g_window_manager.set_window(window_id::world_map);
  auto* log = dynamic_cast<game_log_window*>(g_window_manager.window(window_id::game_log));
  ASSERT_NE(log, nullptr);
  // Mode 1 is the game-log tab, as the tab test below checks; the notes window is expected to take
  // over return_window.
  log->mode = 1;
  log->return_window = window_id::world_map;
  g_window_manager.set_window(window_id::game_log);
  ASSERT_NE(log->text, nullptr);
  ASSERT_FALSE(log->text->links.empty());

  // The release lands on the link in the same frame Escape comes up.
  const link_rect& r = log->text->links.front();
  // Screen point at the middle of the first link: the text's absolute position plus the midpoint
  // of the link's lower and upper corners.
  const float x = log->text->absolute_position.x + (r.lower.x + r.upper.x) * 0.5f;
  const float y = log->text->absolute_position.y + (r.lower.y + r.upper.y) * 0.5f;
  // Move, press, then release the first button at that point, over three steps.
  step(x, y);
  step(x, y, {button(0, true)});
  step(x, y, {button(0, false)});
  g_input_state.previous_keys[1] = 1;
  // The frame is run directly so the release and the key state from the line above are read in the
  // same frame.
  log->frame(0.016f);

  EXPECT_EQ(g_window_manager.top_id(), window_id::note);
  // The link markup "<trp=3>" should reach the notes as kind troop and id 3.
  EXPECT_EQ(w.notes_kind, link_kind::troop);
  EXPECT_EQ(w.notes_id, 3);
  EXPECT_EQ(notes->return_window, window_id::world_map);
}

TEST_F(game_log_window_test, the_shown_texts_tab_stands_down_and_the_others_up) {
  auto* log = dynamic_cast<game_log_window*>(g_window_manager.window(window_id::game_log));
  ASSERT_NE(log, nullptr);
  // Mode 1 shows the game-log tab, mode 0 the recent-messages tab; each is checked after reopening
  // the window.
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
    // Press and release go straight to the button, without any mouse steps.
    b->handle_event(ui_event::press);
    b->handle_event(ui_event::release);
    EXPECT_TRUE(b->shows_down_look());
    EXPECT_FALSE(b->has_event(ui_event::clicked));
  }
}

}  // namespace
}  // namespace hm
