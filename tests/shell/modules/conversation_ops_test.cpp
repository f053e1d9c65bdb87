// The sample with the conversation of tests/modules/conversation_ops/: a
// first line for every partner whose condition block reads troops, parties,
// factions and the talk into global variables 500 to 529 and 531 (530 counts the
// runs) and then fails, so that it is never said; and a player's answer
// after the greeting, "Back to the map.", that keeps the talk's stay flag and
// asks for the world map (it leads back to the choices, not to the closing
// state, which would close the talk as a plain farewell before the code is
// read); another answer, "End the game.", ends the game. The player walks up
// to the farmer in the village's tavern and talks to him with the action
// key, as in play.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "campaign/game/campaign_game.h"
#include "campaign/party/campaign_state.h"
#include "campaign/party/party.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "module/loading/game.h"
#include "module/troops/troop.h"
#include "screens/conversation/conversation_window.h"
#include "screens/mission/mission_screen_window.h"
#include "script/dialog/conversation.h"
#include "script/host/script_host.h"
#include "script/state/script_state.h"
#include "shell/support/village_visit.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

std::int64_t global(int i) { return get_global_variable(i); }

class ConversationOpsModule : public test::village_visit {
 protected:
  static void SetUpTestSuite() { start_game("conversation_ops"); }
  // Into the tavern and up to the farmer, whose talk the action key opens;
  // the tavern's mission, or null.
  static mission* talk_to_the_farmer() {
    mission* entered = enter_from_the_village("Step into the tavern");
    if (entered == nullptr) return nullptr;
    const agent* farmer = agent_of_troop(*entered, "trp_farmer");
    auto* screen = dynamic_cast<mission_screen_window*>(g_window_manager.top());
    if (farmer == nullptr || screen == nullptr) return nullptr;
    walk_until_in_reach(*screen);
    if (screen->state.prompt_in_range != 1) return nullptr;
    press_action_key();
    return g_window_manager.top_id() == window_id::conversation && g_conversation.partner_troop == farmer->troop
               ? entered
               : nullptr;
  }
};

TEST_F(ConversationOpsModule, TheFarmersTalkReadsTheGameAndItsAnswerLeavesForTheMap) {
  mission* entered = talk_to_the_farmer();
  ASSERT_NE(entered, nullptr);
  mission& m = *entered;
  const agent* farmer = agent_of_troop(m, "trp_farmer");
  ASSERT_NE(farmer, nullptr);

  ASSERT_GT(global(530), 0) << "the reading line's conditions never ran";

  // What the reading line read, worked out from the game's records now: the
  // player (troop 0) and his party (0), the farmer (troop 1), the factions'
  // relations of the sample (0 to 1: 0.1, 0 to 2: -0.5, 1 to 2: -0.2).
  const campaign_state& st = app->campaign()->state;
  const party* own = st.find_party(0);
  ASSERT_NE(own, nullptr);
  std::int64_t all = 0;
  std::int64_t leading = 0;
  bool prisoners_seen = false;
  for (int i = 0; i < own->stack_count; ++i) {
    const troop_stack& s = own->stacks[static_cast<std::size_t>(i)];
    all += s.count;
    prisoners_seen |= (s.flags & stack_flag_prisoners) != 0;
    if (!prisoners_seen) leading += s.count;
  }
  const troop& player = g_game->troops[0];
  const troop& farmer_troop = g_game->troops[1];
  struct row {
    const char* what;
    int global;
    std::int64_t expected;
  };
  const row rows[] = {
      {"the player's gold", 500, player.gold},
      {"ten", 501, 10},
      {"ten again", 502, 10},
      {"the party's men and prisoners", 503, all},
      {"its leading stacks", 504, leading},
      {"unclear query answers 0", 505, 0},
      {"the other unclear query answers 0", 506, 0},
      {"farmers in the party", 507, members_of(*own, 1)},
      {"farmers among its prisoners", 508, prisoners_of(*own, 1)},
      // The line's block first puts spears (kind 2) in the discard pile's
      // first equipment slot and first two inventory slots, and in the
      // player's second equipment slot and inventory slots 20 and 21. For a
      // troop both are counted: 3; for the player without a troop only his
      // inventory: 2.
      {"spears of the discard pile, worn and carried", 509, 3},
      {"spears the player carries", 510, 2},
      // The player's skills as troops.txt packs them, four bits each (the
      // new game hands no points to the first troop), the sample's modifier
      // adding nothing: inventory management (12, second word 0x10000) 1,
      // riding (24, fourth word 0x102) 2.
      {"the player's inventory management", 511, 1},
      {"the player's riding", 531, 2},
      {"attribute 4 leaves the lvalue", 514, 77},
      {"the farmer's faction", 515, farmer_troop.faction},
      {"relation 0 to 1 (0.1)", 520, 10},
      {"relation 0 to 2 (-0.5)", 521, -50},
      {"relation 1 to 2 (-0.2)", 522, -20},
      {"the partner", 524, farmer->troop},
      {"the partner's faction", 525, farmer_troop.faction},
      {"the partner's agent: a non-hero's own", 523, farmer->index},
      {"the player's party's faction", 528, own->faction},
      {"the mission value", 529, m.script_value},
  };
  for (const row& r : rows) EXPECT_EQ(global(r.global), r.expected) << r.what << " (global " << r.global << ")";
  // The party's wounded: a hero stack counts 15 % of what its troop lacks
  // of its hit points, rounded up; another stack its wounded men.
  std::int64_t wounded = 0;
  for (int i = 0; i < own->stack_count; ++i) {
    const troop_stack& s = own->stacks[static_cast<std::size_t>(i)];
    if ((s.flags & stack_flag_prisoners) != 0) continue;
    const troop& t = g_game->troops[static_cast<std::size_t>(s.troop)];
    if (t.is_hero()) {
      const float lacking = static_cast<float>(current_script_host().module->troop_max_hit_points(s.troop)) -
                            current_script_host().module->troop_hit_points(s.troop);
      wounded += static_cast<std::int64_t>(std::ceil(lacking * 0.15f));
    } else {
      wounded += s.wounded;
    }
  }
  EXPECT_EQ(global(519), wounded);
  // The player's level, strength and first proficiency, and his health as
  // hit points and as a share of the maximum, both cut toward zero.
  EXPECT_EQ(global(512), player.level);
  EXPECT_EQ(global(513), player.attributes[0]);
  EXPECT_EQ(global(518), static_cast<std::int64_t>(player.proficiencies[0]));
  const script_module_host& module = *current_script_host().module;
  const float hp = module.troop_hit_points(0);
  const float max = static_cast<float>(module.troop_max_hit_points(0));
  ASSERT_GT(max, 0.0f);
  EXPECT_EQ(global(517), static_cast<std::int64_t>(hp));
  EXPECT_EQ(global(516), static_cast<std::int64_t>(hp * 100.0f / max));

  // The answer: the talk closes with the world map's code.
  ASSERT_TRUE(answer("Back to the map.")) << "the answer is not offered after the greeting";
  EXPECT_TRUE(frames_until(window_id::world_map, 60)) << "top window " << g_window_manager.top_id();
}

// Another answer ends the game: the game is destroyed and the main menu
// comes up, as after a game's end.
TEST_F(ConversationOpsModule, AnAnswerThatEndsTheGameGoesBackToTheMainMenu) {
  new_game();
  ASSERT_NE(talk_to_the_farmer(), nullptr);
  ASSERT_TRUE(app->game_started);
  ASSERT_TRUE(answer("End the game."));
  EXPECT_TRUE(frames_until(window_id::main_menu, 10)) << "top window " << g_window_manager.top_id();
  EXPECT_FALSE(app->game_started);
}

// The same talk played as a player plays it (tavern_talk_to_the_map.txt):
// through the village's menu into the tavern, up to the farmer, the action
// key, and a click on "Back to the map.". The reading line ran with the
// farmer as the partner, and the answer left the talk for the map.
TEST_F(ConversationOpsModule, ThePlayedTalkReadsTheGameAndLeavesForTheMap) {
  std::int64_t runs_before = -1;
  ASSERT_TRUE(replay("tavern_talk_to_the_map.txt", {}, [&] { runs_before = global(530); }));
  EXPECT_GT(global(530), runs_before);
  const troop& farmer = g_game->troops[1];
  EXPECT_EQ(global(501), 10);
  EXPECT_EQ(global(502), 10);
  EXPECT_EQ(global(505), 0);
  EXPECT_EQ(global(506), 0);
  EXPECT_EQ(global(524), 1);
  EXPECT_EQ(global(525), farmer.faction);
  EXPECT_EQ(global(500), g_game->troops[0].gold);
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
}

}  // namespace
