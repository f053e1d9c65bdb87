// A quick save on the world map, played from data/inputs/map_quick_save_restored.txt
// in this process as a headless run plays it: after a ride, F12 writes the
// game into its own slot; the party then waits and rides on, and the in-game
// menu's "Quit without saving" leaves that unsaved. The main menu's restore of the
// slot brings back the game as it stood when the key was pressed: the
// party's place on the map and the campaign clock, not where the ride left
// them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "campaign/game/campaign_game.h"
#include "campaign/party/campaign_state.h"
#include "campaign/time/map_time.h"
#include "module/text/translation_table.h"
#include "shell/game_application.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/widget/ui_manager.h"

using namespace hm;

namespace {

// Where the player's party stands and what hour the campaign has reached.
struct map_moment {
  float x = 0.0f;
  float y = 0.0f;
  double hour = 0.0;
};

class RecordedQuickSave : public test::recorded_outcome {
 protected:
  static std::optional<map_moment> moment_now() {
    campaign_game* c = app->campaign();
    if (!c) return std::nullopt;
    const party* player = c->state.find_party(c->state.player_party);
    if (!player) return std::nullopt;
    return map_moment{player->position.x, player->position.y, campaign_hours(c->world_game)};
  }
};

TEST_F(RecordedQuickSave, TheRestoredGameIsTheOneTheKeySaved) {
  const std::string saving(g_translation_table.get_string_by_id("ui_quick_saving").view());
  ASSERT_FALSE(saving.empty());
  std::optional<map_moment> started, saved, left, restored, before;
  int quick_saves = 0;
  bool at_main_menu = false;
  g_ui_manager.messages.log_history.clear();
  ASSERT_TRUE(replay("map_quick_save_restored.txt", [&] {
    auto& history = g_ui_manager.messages.log_history;
    for (const ruv_string& line : history)
      if (std::string(line.view()) == saving) {
        ++quick_saves;
        // The map's frame serves the key before it runs the clock and moves
        // the parties: the save holds the game as the frame before left it.
        saved = before;
      }
    history.clear();
    const int top = g_window_manager.top_id();
    if (top == window_id::main_menu) at_main_menu = true;
    if (!started && top == window_id::world_map) started = moment_now();
    // The last the first game saw of the map before the menu left it.
    if (!at_main_menu && saved && top == window_id::world_map) left = moment_now();
    if (at_main_menu && !restored && top == window_id::world_map) restored = moment_now();
    before = moment_now();
  }));
  ASSERT_EQ(quick_saves, 1);
  ASSERT_TRUE(started && saved && left && restored)
      << "started " << started.has_value() << ", saved " << saved.has_value() << ", left " << left.has_value()
      << ", restored " << restored.has_value();
  // The first ride took the party from where a new game puts it and ran the
  // clock, so a new game launched in place of the save would show too.
  EXPECT_GT(std::hypot(saved->x - started->x, saved->y - started->y), 0.5f)
      << "from " << started->x << "," << started->y << " to " << saved->x << "," << saved->y;
  EXPECT_GT(saved->hour - started->hour, 0.1) << "from hour " << started->hour << " to " << saved->hour;
  // The wait and the second ride moved the party and the clock on past the save,
  // so a restore of anything but the quick save would show.
  EXPECT_GT(std::hypot(left->x - saved->x, left->y - saved->y), 0.5f)
      << "from " << saved->x << "," << saved->y << " to " << left->x << "," << left->y;
  EXPECT_GT(left->hour - saved->hour, 0.5) << "from hour " << saved->hour << " to " << left->hour;
  // The restored game stands where and when the key saved it, the party
  // caught mid-ride.
  EXPECT_NEAR(restored->x, saved->x, 1e-4f);
  EXPECT_NEAR(restored->y, saved->y, 1e-4f);
  EXPECT_NEAR(restored->hour, saved->hour, 1e-6);
  // The key writes the game's own slot, the first, and no other.
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(home->path() / "documents" / "Hoofmarch Savegames" / "Sample"))
    if (e.path().extension() == ".sav" && e.path().stem().string().rfind("sg", 0) == 0)
      files.push_back(e.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"sg00.sav"});
}

}  // namespace
