// The sample module's walk through the village: each villager the mission
// brings in is sent, by the template's spawn trigger, to where he stands,
// with the ground's height asked for (operation 1730, flag 1). The sample's
// village menu walks the lane beside the village.
#include <gtest/gtest.h>

#include <cmath>

#include "../support/sample_battle.h"
#include "../support/sample_game.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "mission/scripting/mission_script_host.h"
#include "mission/setup/agent_spawn.h"
#include "module/loading/game.h"
#include "script/interpreter/executor.h"
#include "script/program/operation.h"
#include "script/state/script_state.h"

namespace hm {
namespace {

// Runs operations as module code does.
void run_operations(std::initializer_list<std::initializer_list<std::int64_t>> ops) {
  statement_block block;
  for (const auto& words : ops) {
    single_operation op;
    auto word = words.begin();
    op.opcode_word = static_cast<std::uint32_t>(*word++);
    for (; word != words.end(); ++word) op.params[op.param_count++] = *word;
    append_operation(block, op);
  }
  run_statement_block(block, 0);
}

TEST(SampleVillageWalk, AVillagerLiftedOffTheGroundIsSentToTheGroundUnderHim) {
  test::sample_game& sample = test::the_sample();
  game& g = *g_game;
  campaign_state& cs = sample.campaign->state;
  const int walk = test::index_of_template("village_walk");
  const int lane = test::index_of_scene(g, "scn_village_lane");
  const int villager_troop = 5;
  ASSERT_GE(walk, 0);
  ASSERT_GE(lane, 0);
  test::posed_mission play;
  mission& m = play.m;
  // Module code reaches this mission, as in the game.
  mission_script_scope scope(m);
  // As the village's menu readies the walk: the lane's entries cleared, a
  // villager of the sample's at entry 1.
  run_operations({{1261, lane}, {1262}, {1263, 1, villager_troop, 0}});
  ASSERT_TRUE(start_mission(m, g, cs, walk, lane, play.start));
  ASSERT_NE(m.scene, nullptr);

  // The villager (the trigger sends the men of every troop but the first).
  agent* villager = nullptr;
  for_each_live_agent(m.agents, [&](agent& a) {
    if (villager == nullptr && a.troop == villager_troop) villager = &a;
  });
  ASSERT_NE(villager, nullptr);
  // He stands on the ground; the spawn trigger, run again with him lifted
  // seven units into the air (on a roof, say), sends him to the point under
  // him, down on the ground where he stood.
  const vec3 stood = villager->position();
  villager->position() = stood + vec3(0.0f, 0.0f, 7.0f);
  play.start.hooks->agent_spawned(m, villager->index);

  EXPECT_EQ(villager->ai.scripted_destination, 1);
  const vec3 to = villager->scripted_destination_frame.origin;
  EXPECT_FLOAT_EQ(to.x, stood.x);
  EXPECT_FLOAT_EQ(to.y, stood.y);
  EXPECT_NEAR(to.z, stood.z, 1e-3f) << "the destination keeps the height it was given, 7 units up";
  EXPECT_NEAR(villager->ai.scripted_position.z, stood.z, 1e-3f);
  // The position register the trigger used keeps the ground's height too.
  EXPECT_NEAR(g_script_state.position_registers[1].origin.z, stood.z, 1e-3f);
}

}  // namespace
}  // namespace hm
