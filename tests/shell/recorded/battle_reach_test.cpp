// Battles of data/inputs/ replayed by the running game in this process, for
// what a player reaches only by his own doing: the character window opened in
// the middle of a battle and left again with points spent, a spear taken
// from the supply chest and lowered at a gallop, a horseman taken on in camp
// riding in the battle that follows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "module/loading/game.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class RecordedBattleReach : public test::recorded_outcome {
 protected:
  // The mission while its screen is on top, else null.
  static mission* battle() {
    return g_window_manager.top_id() == window_id::mission_screen ? current_mission : nullptr;
  }
  static const troop& player_troop() { return g_game->troops[static_cast<std::size_t>(g_game->player_troop)]; }
};

// C in the middle of the battle opens the character sheet; the cheat's
// thousand experience makes the player level 2, and his new attribute point
// goes to STR (10 to 11) and his skill point to Ironflesh (1 to 2). His
// maximum is strength + 35 + 2 x Ironflesh: 47 when the sheet opened, 50 when
// Done brings the battle back, and the agent's hit points rise by the 3 he
// gained, whatever he had left, with his maximum at 50.
TEST_F(RecordedBattleReach, PointsSpentOnTheCharacterSheetRaiseTheFightersHealthOnTheReturn) {
  // 0 before the battle (the new character's own sheet comes first), 1 in
  // the battle, 2 on the sheet opened from it, 3 back in the battle.
  int phase = 0;
  float before = -1.0f, before_max = -1.0f;
  float after = -1.0f, after_max = -1.0f;
  int strength_after = 0;
  ASSERT_TRUE(replay("battle_character_return.txt", [&] {
    mission* m = battle();
    if (phase == 0 && m != nullptr) phase = 1;
    if (phase == 1 && m != nullptr) {
      // The last battle frame before the sheet opens.
      if (const agent* p = m->get_live_agent(m->player_agent)) {
        before = p->hit_points;
        before_max = p->max_hit_points;
      }
    }
    if (phase == 1 && g_window_manager.top_id() == window_id::character) phase = 2;
    if (phase == 2 && m != nullptr) {
      phase = 3;
      if (const agent* p = m->get_live_agent(m->player_agent)) {
        after = p->hit_points;
        after_max = p->max_hit_points;
      }
      strength_after = player_troop().strength();
    }
  }));
  ASSERT_EQ(phase, 3) << "the sheet opened from the battle and the battle came back";
  EXPECT_EQ(strength_after, 11);
  EXPECT_FLOAT_EQ(before_max, 47.0f);
  EXPECT_FLOAT_EQ(after_max, 50.0f);
  EXPECT_FLOAT_EQ(after, before + 3.0f);
}

}  // namespace
