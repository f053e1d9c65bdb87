// Reinforcements still to come in the sample module's field battle: each
// team counts what its spawn records will yet bring, and a man who has beaten
// every enemy in sight waits for the next wave and calls out for it.
#include <gtest/gtest.h>

#include <array>

#include "../support/sample_battle.h"
#include "../support/sample_game.h"
#include "mission/records/mission.h"
#include "mission/scripting/mission_script_host.h"
#include "script/host/mission_host.h"
#include "script/host/script_host.h"
#include "module/loading/game.h"
#include "module/records/mission_template.h"

namespace hm {
namespace {

using counters = std::array<std::int32_t, 2>;

constexpr int looters_record = 2;  // entry 10: enemy parties, as many as given (12)
constexpr int ai_mode_waiting_for_enemies = 12;
constexpr int shout_action = 295;

TEST(SampleReinforcements, AManWithNoEnemyLeftShoutsWhileTheEnemyStillHasAgentsToCome) {
  test::sample_game& sample = test::the_sample();
  game& g = *g_game;
  campaign_state& cs = sample.campaign->state;
  const int swordsman = test::index_of_troop(g, "trp_swordsman");
  const int looter = test::index_of_troop(g, "trp_looter");
  ASSERT_GE(swordsman, 0);
  ASSERT_GE(looter, 0);

  // The player with six swordsmen and a friendly party of four, against a
  // looters' party that has nobody left to send.
  test::posed_mission battle;
  mission& m = battle.m;
  // Module code reaches this mission, as in the game.
  mission_script_scope scope(m);
  ASSERT_TRUE(test::start_sample_field_battle_at_war(m, battle.start, g, cs, 0));
  const int looters = m.side_lists[1].parties[0];

  // Every record either spent its count or found nobody left and is blocked:
  // nothing is still to come on either side.
  const mission_template& t = g_mission_templates[static_cast<std::size_t>(m.template_index)];
  ASSERT_EQ(t.spawn_records[looters_record].pending, 12);
  ASSERT_NE(m.blocked_spawn_records[looters_record], 0);
  for (const team& each : m.teams) EXPECT_EQ(each.spawn_counters, (counters{0, 0}));

  // The swordsmen, alarmed, with no enemy on the field.
  agent* man = nullptr;
  for_each_live_agent(m.agents, [&](agent& a) {
    if (a.index != m.player_agent && a.troop == swordsman && a.team == 0) {
      a.ai.flags |= 1u;
      if (man == nullptr) man = &a;
    }
  });
  ASSERT_NE(man, nullptr);

  // Twenty looters join the party, and a trigger sets the looters' entry
  // group in the mission to twenty: their record counts 12 + 20 at once, on
  // the enemy side of team 1.
  cs.add_troops_to_party(looters, looter, 20, false);
  current_script_host().mission->count_spawn_group_agents(looters_record, 20);
  EXPECT_EQ(t.spawn_records[looters_record].pending, 32);
  EXPECT_EQ(m.teams[1].spawn_counters, (counters{0, 32}));
  EXPECT_EQ(m.teams[0].spawn_counters, (counters{0, 0}));

  // The frames of that wait (the check that brings them comes after): the
  // man takes the waiting mode and calls out, once for each call.
  constexpr float step = 1.0f / 30.0f;
  bool waited = false;
  for (int i = 0; i < 600 && man->shout_count == 0; ++i) {
    m.frame(step, false);
    waited = waited || man->ai.mode == ai_mode_waiting_for_enemies;
  }
  EXPECT_TRUE(waited);
  ASSERT_EQ(man->shout_count, 1);
  // The call is on his upper body: playing, or asked for this frame.
  const action_channel& upper = man->channels[1];
  EXPECT_TRUE(upper.action == shout_action || upper.requested_action == shout_action)
      << upper.action << " " << upper.requested_action;

  // The reinforcement check brings the twenty; the record blocks again with
  // twelve it cannot fill, so nothing is still to come.
  int looters_before = 0;
  for_each_live_agent(m.agents, [&](agent& a) { looters_before += a.troop == looter ? 1 : 0; });
  m.frame(step, true);
  int looters_after = 0;
  for_each_live_agent(m.agents, [&](agent& a) { looters_after += a.troop == looter ? 1 : 0; });
  EXPECT_EQ(looters_before, 0);
  EXPECT_EQ(looters_after, 20);
  EXPECT_EQ(t.spawn_records[looters_record].pending, 12);
  EXPECT_EQ(m.teams[1].spawn_counters, (counters{0, 0}));
}

}  // namespace
}  // namespace hm
