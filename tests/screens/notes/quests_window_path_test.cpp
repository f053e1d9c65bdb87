// The quests window reached as a player of the sample reaches it: the
// recorded road onto the world map (world_map.txt) played into the running
// game, whose bar's Quests button opens the quests window. The lord's task,
// started on the road, is listed among the active quests; the row clicked
// shows its name and text; the finished quests list none of the running
// ones; Done goes back to the map.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/recorded_input.h"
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

using namespace hm;

namespace {

class QuestsWindowPath : public test::started_game {
 protected:
  // Frames until the replay has played the given frame of the recording.
  static void play_to(std::uint32_t recorded_frame) {
    while (app->frame_counter < recorded_frame) frame();
  }
};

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
  EXPECT_EQ(quests->selected_row, 0);
  ASSERT_NE(quests->name_area, nullptr);
  const script_quest_texts first = module.quest_texts(quests->quest_ids[0]);
  const ruv_string& first_name = first.translated_name.empty() ? first.name : first.translated_name;
  EXPECT_EQ(std::string(quests->name_area->text.view()), std::string(first_name.view()));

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
  ASSERT_TRUE(parse_recorded_input(text, events, error)) << error.message;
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
