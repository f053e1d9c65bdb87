// The sample's looters in the running game: they come to the first menu's
// battle with the spears they carry in their hands, and their blows wound the
// player's men, so that a careless player can lose men to them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "module/loading/game.h"
#include "module/records/item_kind.h"
#include "shell/support/started_game.h"

using namespace hm;

namespace {

using LooterBlows = test::started_game;

int troop_named(const char* identifier) {
  for (int t = 0; t < g_game->troop_count(); ++t)
    if (g_game->troops[static_cast<std::size_t>(t)].id.view() == identifier) return t;
  return -1;
}

int kind_named(const char* identifier) {
  for (std::size_t k = 0; k < g_item_kinds.size(); ++k)
    if (g_item_kinds[k].id.view() == identifier) return static_cast<int>(k);
  return -1;
}

// The looter's record carries a spear and no troop flag that keeps its
// equipment empty, so the new game arms him with it: every looter of the
// band (five) stands in the battle with the spear in his first weapon slot,
// the only weapon he has. Within the battle's ten minutes a looter's blow
// lands on a man of the player's side (team 0) and takes hit points from
// him.
TEST_F(LooterBlows, LootersFightWithTheirSpearsAndTheirBlowsWoundThePlayersMen) {
  new_game();
  const int looter = troop_named("trp_looter");
  const int spear = kind_named("itm_spear");
  ASSERT_GE(looter, 0);
  ASSERT_GE(spear, 0);
  EXPECT_EQ(g_game->troops[static_cast<std::size_t>(looter)].flags & 0x20u, 0u);
  EXPECT_EQ(g_game->troops[static_cast<std::size_t>(looter)].equipment[0].kind, spear);

  ASSERT_NO_FATAL_FAILURE(take_the_first_menus_battle());
  ASSERT_NE(current_mission, nullptr);
  frame();
  mission& m = *current_mission;
  int looters = 0;
  for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
    const agent* a = m.get_agent(i);
    if (!a || a->kind != agent_kind_human || a->troop != looter) continue;
    ++looters;
    EXPECT_EQ(a->team, 1);
    EXPECT_EQ(a->equipment[0].kind, spear) << "looter agent " << i;
    for (int slot = 1; slot < 4; ++slot) EXPECT_EQ(a->equipment[static_cast<std::size_t>(slot)].kind, -1);
  }
  EXPECT_EQ(looters, 5);

  // Frame by frame, the hit points of the player's men: a fall whose last
  // attacker is a looter is a looter's blow that landed.
  std::vector<float> before(static_cast<std::size_t>(m.agents.count()), -1.0f);
  bool wounded = false;
  float taken = 0.0f;
  int struck_with = -1;
  for (int f = 0; f < 36000 && !wounded && current_mission == &m; ++f) {
    for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
      const agent* a = m.get_agent(i);
      if (!a || a->kind != agent_kind_human || a->team != 0) continue;
      if (static_cast<std::size_t>(i) >= before.size()) before.resize(static_cast<std::size_t>(i) + 1, -1.0f);
      float& was = before[static_cast<std::size_t>(i)];
      const agent* by = a->last_attacker >= 0 ? m.get_agent(a->last_attacker) : nullptr;
      if (was >= 0.0f && a->hit_points < was && by && by->troop == looter) {
        wounded = true;
        taken = was - a->hit_points;
        struck_with = by->wielded_slots[0] >= 0 ? by->equipment[static_cast<std::size_t>(by->wielded_slots[0])].kind
                                                : -1;
        break;
      }
      was = a->hit_points;
    }
    if (!wounded) frame();
  }
  EXPECT_TRUE(wounded) << "no looter's blow landed on the player's side";
  EXPECT_GT(taken, 0.0f);
  EXPECT_EQ(struck_with, spear);
}

}  // namespace
