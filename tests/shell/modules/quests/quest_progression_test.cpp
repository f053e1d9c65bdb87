// The sample with the quests of tests/modules/quest_progression/: the lord's
// task against the looters shows its progression (flag bit 0), and the
// game's start sets its progression to 40 (operation 1285, the status word's
// low byte) right after giving it. village_quests.txt opens the quests window
// on the village lane with Q and chooses that task.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/resource/mesh.h"
#include "mission/records/mission.h"
#include "script/host/script_host.h"
#include "screens/notes/quests_window.h"
#include "shell/game_application.h"
#include "shell/support/recorded_file.h"
#include "shell/support/started_game.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class QuestProgressionModule : public test::started_game {
 protected:
  static void SetUpTestSuite() { start_game("quest_progression"); }
  static void play_to(std::uint32_t recorded_frame) {
    while (app->frame_counter < recorded_frame) frame();
  }
};

// The list's row is the name with the percentage after it, "%s (%d%%)". The
// chosen quest's lines stand in the overlay top down from 0.43, one text
// size (0.025) a line, in white, in the text areas' column (0.58 .. 0.99):
// the day given, the days since, the text (as many lines as it takes), and
// last "Progression: 40%", whose foot is the foot of everything drawn.
TEST_F(QuestProgressionModule, TheChosenQuestsProgressionIsItsLastLineAndItsRowCarriesThePercentage) {
  ASSERT_LT(app->frame_counter, 60u) << "the recording starts at frame 60, on the first menu";
  app->fixed_frame_time = game_application::headless_frame_time;
  ASSERT_TRUE(test::play_recording(*app, "village_quests.txt"));
  auto* quests = dynamic_cast<quests_window*>(g_window_manager.window(window_id::quests));
  ASSERT_NE(quests, nullptr);

  play_to(266);
  ASSERT_EQ(g_window_manager.top_id(), window_id::quests);
  ASSERT_EQ(quests->quest_ids.size(), 1u);
  const script_module_host& module = *current_script_host().module;
  EXPECT_EQ(module.quest_status(quests->quest_ids[0]), 0x100u | 40u);
  EXPECT_EQ(std::string(quests->rows[0]->text.view()), "Clear the Looters (40%)");

  play_to(306);
  const int lines = g_ui_manager.overlay_count;
  ASSERT_GE(lines, 4);
  EXPECT_EQ(std::string(g_ui_manager.overlay_texts[0].view()), "Given on day 1");
  EXPECT_EQ(std::string(g_ui_manager.overlay_texts[1].view()), "Days since given: 0");
  const auto last = static_cast<std::size_t>(lines - 1);
  EXPECT_EQ(std::string(g_ui_manager.overlay_texts[last].view()), "Progression: 40%");
  EXPECT_EQ(g_ui_manager.overlay_line_colours[last], 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(g_ui_manager.overlay_line_sizes[last], 0.025f);

  ASSERT_NE(g_ui_manager.overlay_mesh, nullptr);
  g_ui_manager.overlay_mesh->compute_bounding_box();
  const mesh& drawn = *g_ui_manager.overlay_mesh;
  const float scale = g_ui_manager.overlay_scale;
  const ui_vec2 at = g_ui_manager.overlay_position;
  EXPECT_GE(at.x + drawn.bbox.min.x * scale, 0.58f);
  EXPECT_LE(at.x + drawn.bbox.max.x * scale, 0.99f);
  EXPECT_LE(at.y + drawn.bbox.max.y * scale, 0.43f + 0.001f);
  // The progression line's foot: as many text sizes below 0.43 as there are
  // lines (a glyph's foot may reach a little below its line).
  const float foot = 0.43f - static_cast<float>(lines) * 0.025f;
  EXPECT_NEAR(at.y + drawn.bbox.min.y * scale, foot, 0.008f);

  play_to(500);
  EXPECT_EQ(g_window_manager.top_id(), window_id::game_menu);
  app->use_recorded_input(nullptr);
  app->fixed_frame_time = 0.0f;
}

}  // namespace
