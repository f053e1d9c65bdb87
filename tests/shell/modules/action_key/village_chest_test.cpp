// The action key's chest played by the running game from a recording, with
// the sample laid over by the files of tests/modules/chest_and_scene_change/:
// K in the village lane leads to the village, whose chest (number 0 of the
// scene's chests) is kept by the supply chest troop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/game/campaign_game.h"
#include "campaign/save/save_slots.h"
#include "mission/records/mission.h"
#include "mission/records/scene_prop_instance.h"
#include "module/base/module_paths.h"
#include "module/loading/game.h"
#include "module/records/item_kind.h"
#include "module/text/translation_table.h"
#include "screens/inventory/inventory_window.h"
#include "screens/mission/action_prompt.h"
#include "screens/mission/mission_screen_window.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class VillageChest : public test::recorded_outcome {
 protected:
  static void SetUpTestSuite() { start_game("chest_and_scene_change"); }
  static int kind_named(const char* id) {
    for (std::size_t k = 0; k < g_item_kinds.size(); ++k)
      if (g_item_kinds[k].id.equals_cstr(id)) return static_cast<int>(k);
    ADD_FAILURE() << id;
    return -1;
  }
  static std::vector<int> first_kinds(const troop& t, int n) {
    std::vector<int> kinds;
    for (int k = 0; k < n; ++k) kinds.push_back(t.inventory[static_cast<std::size_t>(k)].kind);
    return kinds;
  }
};

// village_chest.txt walks into the lane, presses K, turns to the village's
// chest, walks up to it and presses the action key at its "Open" prompt: the
// inventory opens in its chest mode (3) on the goods of the supply chest
// troop (7), the troop the scene's chest number 0 names. The chest's first
// thing, arrows, dragged to the player's first slot, is the player's: the
// chest keeps the hunting bow, the spear, the other arrows and the round
// shield after an empty first slot. Leave goes back to the village, where
// the chest is still the prompt. There, with saving blocked as a saved game
// may bring it, F12 saves nothing and says why.
TEST_F(VillageChest, TheActionKeyOpensTheChestWhoseGoodsTheTroopKeeps) {
  const std::int32_t supply_chest = 7;
  bool chest_in_reach = false;
  int chest_number = -1;
  int opened_mode = -1;
  std::int32_t opened_on = -1;
  const std::string refusal = g_translation_table.get_string_by_id("ui_cant_quick_save").c_str();
  bool refused = false;
  ASSERT_TRUE(replay("village_chest.txt", [&] {
    auto* screen = dynamic_cast<mission_screen_window*>(g_window_manager.window(window_id::mission_screen));
    if (g_window_manager.top_id() == window_id::mission_screen && screen && current_mission &&
        screen->state.prompt == prompt_kind::chest && screen->state.prompt_in_range && opened_mode < 0) {
      chest_in_reach = true;
      if (const scene_prop_instance* p = current_mission->get_scene_prop_instance(screen->state.prompt_target))
        chest_number = p->variation;
    }
    if (auto* inv = dynamic_cast<inventory_window*>(g_window_manager.top()); inv && opened_mode < 0) {
      opened_mode = inv->mode;
      opened_on = inv->other_troop;
    }
    // Back from the chest, the game forbids saving.
    if (opened_mode >= 0 && g_window_manager.top_id() == window_id::mission_screen)
      app->campaign()->scalars.quick_save_blocked = 1;
    g_ui_manager.flush_pending_messages();
    for (const ruv_string& line : g_ui_manager.messages.log_history) refused |= line.equals_cstr(refusal.c_str());
  }));
  EXPECT_TRUE(chest_in_reach);
  EXPECT_EQ(chest_number, 0);
  EXPECT_EQ(opened_mode, 3);
  EXPECT_EQ(opened_on, supply_chest);

  const int arrows = kind_named("itm_arrows");
  const troop& box = g_game->troops[static_cast<std::size_t>(supply_chest)];
  const troop& me = g_game->troops[static_cast<std::size_t>(g_game->player_troop)];
  EXPECT_EQ(first_kinds(box, 6), (std::vector<int>{-1, kind_named("itm_hunting_bow"), kind_named("itm_spear"), arrows,
                                                   kind_named("itm_round_shield"), -1}));
  EXPECT_EQ(me.inventory[0].kind, arrows);
  EXPECT_EQ(g_window_manager.top_id(), window_id::mission_screen);
  ASSERT_NE(current_mission, nullptr);
  EXPECT_EQ(current_mission->scene_index, 1);
  EXPECT_TRUE(refused) << "F12 said nothing";
  EXPECT_LT(latest_save_slot(module_name().view()), 0);
  app->campaign()->scalars.quick_save_blocked = 0;
}

}  // namespace
