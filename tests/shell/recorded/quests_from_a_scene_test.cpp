// The quests key in a scene, as the sample plays it from recorded input: the
// sample keeps no quests as notes, so on the village lane Q opens the quests
// window itself, over the walk, coming back to it (return window 14) in its
// first list. The lord's task given at the game's start is listed; chosen,
// its lines are those the map shows (day 1, no day since, its text), in
// white, in the text areas' column right of the list (0.58 .. 0.99). Done
// goes back to the same walk, still on the lane, and the walk is then left
// for the village's menu.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/resource/mesh.h"
#include "mission/records/mission.h"
#include "script/host/script_host.h"
#include "shell/game_application.h"
#include "shell/support/recorded_file.h"
#include "shell/support/started_game.h"
#include "screens/notes/quests_window.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class QuestsFromTheLane : public test::started_game {
 protected:
  static void play_to(std::uint32_t recorded_frame) {
    while (app->frame_counter < recorded_frame) frame();
  }
};

TEST_F(QuestsFromTheLane, QOnTheLaneOpensTheQuestsOverTheWalkAndDoneGoesBack) {
  ASSERT_LT(app->frame_counter, 60u) << "the recording starts at frame 60, on the first menu";
  app->fixed_frame_time = game_application::headless_frame_time;
  ASSERT_TRUE(test::play_recording(*app, "village_quests.txt"));
  auto* quests = dynamic_cast<quests_window*>(g_window_manager.window(window_id::quests));
  ASSERT_NE(quests, nullptr);

  play_to(255);
  ASSERT_EQ(g_window_manager.top_id(), window_id::mission_screen);
  mission* lane = current_mission;
  ASSERT_NE(lane, nullptr);
  EXPECT_EQ(lane->scene_index, 4);
  const std::int32_t sequence = lane->mission_sequence;

  play_to(266);
  ASSERT_EQ(g_window_manager.top_id(), window_id::quests);
  EXPECT_EQ(quests->mode, 0);
  EXPECT_EQ(quests->return_window, window_id::mission_screen);
  const script_module_host& module = *current_script_host().module;
  ASSERT_FALSE(quests->quest_ids.empty());
  EXPECT_NE(std::string(module.quest_texts(quests->quest_ids[0]).name.view()).find("Looters"), std::string::npos);
  EXPECT_NE(std::string(quests->rows[0]->text.view()).find("Looters"), std::string::npos);
  EXPECT_FALSE(quests->rows[0]->is_hidden());

  play_to(306);
  ASSERT_EQ(g_window_manager.top_id(), window_id::quests);
  std::vector<std::string> lines;
  std::string text;
  for (int i = 0; i < g_ui_manager.overlay_count; ++i) {
    const std::string line(g_ui_manager.overlay_texts[static_cast<std::size_t>(i)].view());
    if (i < 2) lines.push_back(line);
    else text += (text.empty() ? "" : " ") + line;
    EXPECT_EQ(g_ui_manager.overlay_line_colours[static_cast<std::size_t>(i)], 0xFFFFFFFFu) << line;
  }
  lines.push_back(text);
  EXPECT_EQ(lines, (std::vector<std::string>{"Given on day 1", "Days since given: 0",
                                             "Drive the Looter Band from the road west of Eastford."}));
  ASSERT_NE(g_ui_manager.overlay_mesh, nullptr);
  g_ui_manager.overlay_mesh->compute_bounding_box();
  const float scale = g_ui_manager.overlay_scale;
  EXPECT_GE(g_ui_manager.overlay_position.x + g_ui_manager.overlay_mesh->bbox.min.x * scale, 0.58f);
  EXPECT_LE(g_ui_manager.overlay_position.x + g_ui_manager.overlay_mesh->bbox.max.x * scale, 0.99f);

  play_to(366);
  ASSERT_EQ(g_window_manager.top_id(), window_id::mission_screen);
  EXPECT_EQ(current_mission, lane);
  EXPECT_EQ(lane->scene_index, 4);
  EXPECT_EQ(lane->mission_sequence, sequence);

  play_to(500);
  EXPECT_EQ(g_window_manager.top_id(), window_id::game_menu);
  app->use_recorded_input(nullptr);
  app->fixed_frame_time = 0.0f;
}

}  // namespace
