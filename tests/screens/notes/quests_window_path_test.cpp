// The quests window reached as a player of the sample reaches it: the
// recorded road onto the world map (world_map.txt) played into the running
// game, whose bar's Quests button opens the quests window. The lord's task,
// started on the road, is listed among the active quests; the row clicked
// shows its name, and under it the day it was given, the days since and its
// text, drawn top down from 0.43; the finished quests list none of the
// running ones; Done goes back to the map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/recorded_input.h"
#include "engine/resource/mesh.h"
#include "campaign/time/map_time.h"
#include "module/loading/game.h"
#include "platform/input/key_codes.h"
#include "script/host/script_host.h"
#include "shell/game_application.h"
#include "shell/support/recorded_file.h"
#include "shell/support/started_game.h"
#include "screens/notes/quests_window.h"
#include "widgets/widget/container.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/widget/widget.h"
#include "widgets/windows/window_manager.h"
#include "support/recorded_events.h"

using namespace hm;

namespace {

class QuestsWindowPath : public test::started_game {
 protected:
  // Frames until the replay has played the given frame of the recording.
  static void play_to(std::uint32_t recorded_frame) {
    while (app->frame_counter < recorded_frame) frame();
  }
  // A click on a widget of the window on top, taken by its next frame.
  static void click(widget* w) {
    w->raise_event(ui_event::clicked);
    g_window_manager.frame(0.02f);
    frame();
  }
  static std::vector<std::string> overlay_lines() {
    std::vector<std::string> out;
    for (int i = 0; i < g_ui_manager.overlay_count; ++i)
      out.emplace_back(g_ui_manager.overlay_texts[static_cast<std::size_t>(i)].view());
    return out;
  }
};

// Where the overlay's glyphs are drawn on the interface: the overlay mesh
// placed at the overlay's position (lowered while its top has not caught up
// with its box).
struct drawn_span {
  float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
};
drawn_span drawn_glyphs(std::size_t first_vertex, std::size_t vertex_count) {
  drawn_span s;
  const ui_manager& ui = g_ui_manager;
  float lowered = ui.overlay_top < ui.overlay_box_top ? ui.overlay_box_top - ui.overlay_top : 0.0f;
  const auto& v = ui.overlay_mesh->get_vertices();
  const auto& p = ui.overlay_mesh->get_points();
  for (std::size_t i = first_vertex; i < first_vertex + vertex_count && i < v.size(); ++i) {
    const vec3 at = p[static_cast<std::size_t>(v[i].point)].position;
    const float x = ui.overlay_position.x + at.x * ui.overlay_scale;
    const float y = ui.overlay_position.y + (at.y - lowered) * ui.overlay_scale;
    s.left = std::min(s.left, x);
    s.right = std::max(s.right, x);
    s.bottom = std::min(s.bottom, y);
    s.top = std::max(s.top, y);
  }
  return s;
}
// The lines from the given one on, joined as one text again.
std::string joined_from(const std::vector<std::string>& lines, std::size_t first) {
  std::string out;
  for (std::size_t k = first; k < lines.size(); ++k) out += (out.empty() ? "" : " ") + lines[k];
  return out;
}
// The quest's lines with its text's lines joined again: the two date lines,
// the text, then the progression when it is the last line.
std::vector<std::string> texts_of(const std::vector<std::string>& lines) {
  if (lines.size() < 3) return lines;
  const bool progression = lines.back().rfind("Progression", 0) == 0;
  std::vector<std::string> out(lines.begin(), lines.begin() + 2);
  std::vector<std::string> text(lines.begin() + 2, progression ? lines.end() - 1 : lines.end());
  out.push_back(joined_from(text, 0));
  if (progression) out.push_back(lines.back());
  return out;
}
// Four corners a character of a line (a space is a quad too).
std::size_t glyph_vertices(const std::string& text) { return 4 * text.size(); }

TEST_F(QuestsWindowPath, TheMapsQuestsButtonListsTheLordsTask) {
  ASSERT_LT(app->frame_counter, 60u) << "the recording starts at frame 60, on the first menu";
  app->fixed_frame_time = game_application::headless_frame_time;
  ASSERT_TRUE(test::play_recording(*app, "world_map.txt"));
  auto* quests = dynamic_cast<quests_window*>(g_window_manager.window(window_id::quests));
  ASSERT_NE(quests, nullptr);

  // The bar's Quests, pressed on the map.
  play_to(300);
  ASSERT_EQ(g_window_manager.top_id(), window_id::world_map);
  play_to(306);
  ASSERT_EQ(g_window_manager.top_id(), window_id::quests);
  EXPECT_EQ(quests->mode, 0);
  EXPECT_EQ(quests->return_window, window_id::world_map);
  // "Clear the Looters", the lord's task, started on the road and not
  // concluded: an active quest, listed by its name.
  const script_module_host& module = *current_script_host().module;
  int looters = -1;
  for (int q = 0; q < module.quest_count(); ++q)
    if (std::string(module.quest_texts(q).name.view()).find("Looters") != std::string::npos) looters = q;
  ASSERT_GE(looters, 0);
  ASSERT_TRUE(module.quest_status(looters) & quest_status_bit::started);
  ASSERT_FALSE(module.quest_status(looters) & quest_status_bit::concluded);
  int row = -1;
  for (std::size_t i = 0; i < quests->quest_ids.size(); ++i)
    if (quests->quest_ids[i] == looters) row = static_cast<int>(i);
  ASSERT_GE(row, 0) << "the lord's task is not listed";
  ASSERT_LT(static_cast<std::size_t>(row), quests->rows.size());
  EXPECT_NE(std::string(quests->rows[static_cast<std::size_t>(row)]->text.view()).find("Looters"), std::string::npos);
  EXPECT_FALSE(quests->rows[static_cast<std::size_t>(row)]->is_hidden());

  // The first row clicked: its name shows beside the list.
  play_to(346);
  ASSERT_EQ(g_window_manager.top_id(), window_id::quests);
  ASSERT_NE(quests->name_area, nullptr);
  const script_quest_texts first = module.quest_texts(quests->quest_ids[0]);
  const ruv_string& first_name = first.translated_name.empty() ? first.name : first.translated_name;
  EXPECT_EQ(std::string(quests->name_area->text.view()), std::string(first_name.view()));
  // Under it, the quest's lines: given by the opening script at the
  // campaign's first hour, so on day 1 (the map's date counts from 1), and
  // less than a day of the map played since; then its text from quests.txt.
  // Its flags are 0: no progression line.
  // The text goes on as many lines as the box's width needs.
  const std::vector<std::string> lines = overlay_lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Given on day 1");
  EXPECT_EQ(lines[1], "Days since given: 0");
  EXPECT_EQ(joined_from(lines, 2), "Drive the Looter Band from the road west of Eastford.");
  // Drawn in white, the first line's top at 0.43 and each line one text
  // height (0.025) under the one before, every one at the same size (none
  // shrunk to fit the box); all of them in the text areas' column, right of
  // the list and its bar (0.5).
  ASSERT_NE(g_ui_manager.overlay_mesh, nullptr);
  for (const mesh_vertex& v : g_ui_manager.overlay_mesh->get_vertices()) EXPECT_EQ(v.color, 0xFFFFFFFFu);
  const drawn_span given = drawn_glyphs(0, glyph_vertices(lines[0]));
  EXPECT_LE(given.top, 0.43f + 1e-4f);
  EXPECT_GT(given.top, 0.43f - 0.01f);
  EXPECT_GE(given.bottom, 0.43f - 0.025f - 0.01f);
  const drawn_span given_space = drawn_glyphs(4 * lines[0].find(' '), 4);
  ASSERT_GT(given_space.top - given_space.bottom, 0.0f);
  std::size_t vertex = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const drawn_span line = drawn_glyphs(vertex, glyph_vertices(lines[k]));
    vertex += glyph_vertices(lines[k]);
    EXPECT_NEAR(line.top, given.top - 0.025f * static_cast<float>(k), 0.002f) << lines[k];
    // A space's quad is the same height wherever the text is drawn at full size.
    const std::size_t space = lines[k].find(' ');
    if (space != std::string::npos) {
      const drawn_span blank = drawn_glyphs(vertex - glyph_vertices(lines[k]) + 4 * space, 4);
      EXPECT_NEAR(blank.top - blank.bottom, given_space.top - given_space.bottom, 1e-4f) << lines[k];
    }
    EXPECT_GE(line.left, 0.58f) << lines[k];
    EXPECT_LE(line.right, 0.99f) << lines[k];
    EXPECT_GT(line.left, quests->list->absolute_position.x + quests->list->size.x);
  }
  EXPECT_EQ(vertex, g_ui_manager.overlay_mesh->get_vertices().size());

  // The finished quests: none of the running ones.
  play_to(386);
  EXPECT_EQ(quests->mode, 1);
  for (std::int32_t q : quests->quest_ids) EXPECT_TRUE(module.quest_status(q) & quest_status_bit::concluded);

  // Done: the map.
  play_to(430);
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
  app->use_recorded_input(nullptr);
  app->fixed_frame_time = 0.0f;
}

// The lord's task chosen three days and five hours of campaign time after it
// was given (its hour kept in the quest, the campaign's clock moved on), its
// progression shown (flag bit 0) at 40 (the status word's low byte): the
// lines say day 1, three days since, the text, and the progression. The list
// buttons: the active list's own button only stays pressed, the quest still
// chosen and its lines still shown; the finished list's button opens the
// window again on that list, with nothing chosen and no lines; the active
// list's button brings the task's row back, nothing chosen.
TEST_F(QuestsWindowPath, TheChosenQuestsLinesFollowTheClockAndTheListButtons) {
  ASSERT_NE(g_game, nullptr);
  const script_module_host& module = *current_script_host().module;
  int looters = -1;
  for (int q = 0; q < module.quest_count(); ++q)
    if (std::string(module.quest_texts(q).name.view()).find("Looters") != std::string::npos) looters = q;
  ASSERT_GE(looters, 0);
  quest& task = g_game->quests[static_cast<std::size_t>(looters)];
  ASSERT_TRUE(task.status & quest_status_bit::started);
  ASSERT_FALSE(task.status & quest_status_bit::concluded);
  const float kept_start = task.start_time;
  const std::uint32_t kept_flags = task.flags;
  const std::uint32_t kept_status = task.status;
  const std::int64_t kept_stamp = g_game->start_time_stamp;
  // Given at hour 2 of the first day; now 3 days and 5 hours later (hour 77,
  // day index 3): the clock's ticks run 100000 an hour.
  task.start_time = 2.5f;
  const double now_hours = campaign_hours(*g_game);
  g_game->start_time_stamp += static_cast<std::int64_t>((now_hours - 77.5) * 100000.0);
  task.flags |= 0x1;
  task.status = (task.status & ~0xFFu) | 40u;

  ASSERT_TRUE(g_window_manager.set_window(window_id::world_map));
  auto* quests = dynamic_cast<quests_window*>(g_window_manager.window(window_id::quests));
  ASSERT_NE(quests, nullptr);
  quests->mode = 0;
  quests->return_window = window_id::world_map;
  ASSERT_TRUE(g_window_manager.set_window(window_id::quests));
  frame();
  int row = -1;
  for (std::size_t i = 0; i < quests->quest_ids.size(); ++i)
    if (quests->quest_ids[i] == looters) row = static_cast<int>(i);
  ASSERT_GE(row, 0);
  EXPECT_NE(quests->rows[static_cast<std::size_t>(row)]->text.view().find("(40%)"), std::string_view::npos);
  click(quests->rows[static_cast<std::size_t>(row)]);
  const std::vector<std::string> expected = {"Given on day 1", "Days since given: 3",
                                             "Drive the Looter Band from the road west of Eastford.",
                                             "Progression: 40%"};
  EXPECT_EQ(texts_of(overlay_lines()), expected);

  // The active list's own button: nothing made anew.
  const widget* root = quests->root;
  click(quests->active_button);
  EXPECT_EQ(g_window_manager.top_id(), window_id::quests);
  EXPECT_EQ(quests->root, root);
  EXPECT_EQ(quests->mode, 0);
  EXPECT_EQ(quests->active_button->get_value(), 1);
  EXPECT_EQ(texts_of(overlay_lines()), expected);

  // The finished list: the window opened again on it.
  click(quests->finished_button);
  EXPECT_EQ(g_window_manager.top_id(), window_id::quests);
  EXPECT_EQ(quests->mode, 1);
  EXPECT_EQ(quests->finished_button->get_value(), 1);
  for (std::int32_t q : quests->quest_ids) EXPECT_NE(q, looters);
  EXPECT_TRUE(overlay_lines().empty());

  click(quests->active_button);
  EXPECT_EQ(quests->mode, 0);
  EXPECT_EQ(quests->active_button->get_value(), 1);
  EXPECT_NE(std::find(quests->quest_ids.begin(), quests->quest_ids.end(), looters), quests->quest_ids.end());
  EXPECT_TRUE(overlay_lines().empty());

  g_window_manager.set_window(window_id::world_map);
  task.start_time = kept_start;
  task.flags = kept_flags;
  task.status = kept_status;
  g_game->start_time_stamp = kept_stamp;
}

// On the map, the quests key opens the quests; Escape, pressed and let go,
// leaves them for the map as Done does, and the inventory key pressed after
// it opens the inventory: the keys after Escape reach the map, not a quests
// window left standing.
TEST_F(QuestsWindowPath, EscapeLeavesTheQuestsAndTheKeysAfterItReachTheMap) {
  app->fixed_frame_time = game_application::headless_frame_time;
  ASSERT_TRUE(g_window_manager.set_window(window_id::world_map));
  frame();
  ASSERT_EQ(g_window_manager.top_id(), window_id::world_map);
  // The default keys of the quests and the inventory.
  namespace key = platform::key;
  const std::uint32_t f = app->frame_counter;
  std::string text;
  const auto press = [&](std::uint32_t at, int code, bool down) {
    text += std::to_string(f + at) + " key " + std::to_string(code) + (down ? " down\n" : " up\n");
  };
  press(2, key::q, true);
  press(4, key::q, false);
  press(12, key::escape, true);
  press(14, key::escape, false);
  press(22, key::i, true);
  press(24, key::i, false);
  std::vector<recorded_input_event> events;
  recorded_input_error error;
  ASSERT_TRUE(test::parse_recorded_events(text, events, error)) << error.message;
  app->use_recorded_input(std::make_unique<recorded_input>(std::move(events)));
  auto* quests = dynamic_cast<quests_window*>(g_window_manager.window(window_id::quests));
  ASSERT_NE(quests, nullptr);

  play_to(f + 8);
  ASSERT_EQ(g_window_manager.top_id(), window_id::quests);
  ASSERT_NE(quests->root, nullptr);
  // Escape held down does nothing yet; let go, the map again, the quests'
  // widgets gone from the screen.
  play_to(f + 13);
  EXPECT_EQ(g_window_manager.top_id(), window_id::quests);
  play_to(f + 18);
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
  ASSERT_FALSE(g_ui_manager.roots.empty());
  EXPECT_EQ(g_ui_manager.roots.front().get(), static_cast<widget*>(g_window_manager.window(window_id::world_map)->root));
  play_to(f + 28);
  EXPECT_EQ(g_window_manager.top_id(), window_id::inventory);
  app->use_recorded_input(nullptr);
  g_window_manager.set_window(window_id::game_menu);
  app->fixed_frame_time = 0.0f;
}

}  // namespace
