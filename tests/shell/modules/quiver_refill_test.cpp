// The sample with the field battle of tests/modules/quiver_refill/: its
// template gains two triggers.
// - Every second until it has found a crossbowman (troop 10) who has shot
//   some of his bolts (remaining ammunition, operation 1727, below the
//   bolts' 20): his ammunition is read (global 602), his quiver refilled
//   (1728) and read again (603); his agent goes to 601 and 600 becomes 1.
//   Each run also makes the player's agent (604) his team's leader (1793),
//   reads the leader back (1792, 605) and names the player's mount (1714
//   into 606, its name by 2332 into string register 3).
// - Once, two seconds in: a saddle horse (item kind 8, modifier 0) spawned
//   by 1973 (agent in 607), its troop read (1718, 608) and its name by 2332
//   into string register 4.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "script/state/script_state.h"
#include "shell/support/started_game.h"

using namespace hm;

namespace {

std::int64_t global(int i) { return get_global_variable(i); }

class QuiverRefillModule : public test::started_game {
 protected:
  static void SetUpTestSuite() {
    start_game("quiver_refill");
    new_game();
    take_the_first_menus_battle();
    // The crossbowmen loose their first bolts within the battle's first minute.
    for (int i = 0; i < 3000 && current_mission != nullptr && (global(600) == 0 || global(607) == 0); ++i) frame();
  }
};

// The sample's bolts (item kind 10) hold 20 (their maximum ammunition; the
// troop's bolts carry no modifier). Refilling sets the used count of the
// quiver's slot to 0, so 1727 reads the full 20 again.
TEST_F(QuiverRefillModule, AShotQuiverIsFullAgainAfterTheRefill) {
  ASSERT_NE(current_mission, nullptr);
  ASSERT_EQ(global(600), 1) << "no crossbowman shot within a minute";
  EXPECT_LT(global(602), 20);
  EXPECT_GE(global(602), 0);
  EXPECT_EQ(global(603), 20);
  const agent* shooter = current_mission->agents.get(static_cast<int>(global(601)));
  ASSERT_NE(shooter, nullptr);
  EXPECT_EQ(shooter->troop, 10);
  bool quiver = false;
  for (int slot = 0; slot < 4; ++slot) {
    const item& it = shooter->equipment[static_cast<std::size_t>(slot)];
    if (it.kind != 10) continue;
    quiver = true;
    EXPECT_EQ(it.word & 0xFFu, 0u) << "nothing used";
  }
  EXPECT_TRUE(quiver);
}

// The team leader set is the one read back. A rider's horse keeps its
// rider's troop, so 2332 names it by the troop ("Player"); a horse spawned
// by itself has none and is named by its item kind ("Saddle Horse").
TEST_F(QuiverRefillModule, TheLeaderIsReadBackAndHorsesAreNamedByTroopOrItem) {
  ASSERT_NE(current_mission, nullptr);
  EXPECT_EQ(global(604), current_mission->player_agent);
  EXPECT_EQ(global(605), global(604));
  EXPECT_EQ(current_mission->team_of(0).leader, current_mission->player_agent);
  const agent* horse = current_mission->agents.get(static_cast<int>(global(606)));
  ASSERT_NE(horse, nullptr) << "the player rides into the first menu's battle";
  EXPECT_TRUE(horse->is_horse());
  EXPECT_EQ(horse->troop, 0);
  EXPECT_EQ(std::string(g_script_state.string_registers[3].c_str()), "Player");

  const agent* spawned = current_mission->agents.get(static_cast<int>(global(607)));
  ASSERT_NE(spawned, nullptr);
  EXPECT_TRUE(spawned->is_horse());
  EXPECT_EQ(spawned->horse_item, 8);
  EXPECT_EQ(global(608), -1);
  EXPECT_EQ(std::string(g_script_state.string_registers[4].c_str()), "Saddle Horse");
}

}  // namespace
