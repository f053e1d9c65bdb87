/*
 * Tests that drive mission::frame and the mission's other record-keeping methods through
 * recording_services, which logs each step the frame hands to the services as a string in
 * services.steps and keeps the values it was given. The fixture resets the global clocks around
 * every test, connects those services to a fresh mission, and offers add_agent for agents the
 * frame will walk and steps_starting to pick steps out of the log. Most tests build a small
 * mission by hand, run one or more frames, then check the log, the clock, or the mission's
 * records.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/timer.h"
#include "mission/agent/agent_perception.h"
#include "mission/records/mission.h"
#include "mission/support/recording_services.h"
#include "engine/resource/material.h"
#include "engine/resource/mesh.h"
#include "render/entity/entity.h"
#include "render/terrain/terrain_generator.h"
#include "mission/support/missile_count.h"

namespace hm {
namespace {

using steps_t = std::vector<std::string>;

class MissionFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    // The mission clock is global, so it is zeroed here; the tests compare absolute counts such as
    // 25000 ticks after one 0.25 s frame.
    reset_clocks();
    m.set_services(&services);
  }
  // Zeroing again keeps this test's clock from leaking into the next test.
  void TearDown() override { reset_clocks(); }

  agent& add_agent(int kind) {
    // allocate_agent alone leaves a record the frame treats as never spawned (see the skip test);
    // setting it alive and active makes the frame walk it.
    agent& a = m.allocate_agent();
    a.kind = kind;
    a.state = agent_state_alive;
    a.presence = agent_presence_active;
    return a;
  }
  // Only the steps whose names start with `prefix`.
  steps_t steps_starting(const std::string& prefix) const {
    steps_t out;
    for (const std::string& s : services.steps) {
      // rfind from position 0 matches only at the start, so this is a starts-with test.
      if (s.rfind(prefix, 0) == 0) out.push_back(s);
    }
    return out;
  }

  // services is declared before m, so it is built first and destroyed last, and the pointer m
  // keeps to it stays valid while m lives.
  recording_services services;
  mission m;
};

TEST_F(MissionFrame, StepsRunInTheirOrderWithHumansBeforeHorses) {
  entity river;
  // Without a river entity the "river" step is skipped.
  m.river_entity = &river;
  add_agent(agent_kind_horse);  // 0
  add_agent(agent_kind_human);  // 1
  add_agent(agent_kind_horse);  // 2
  add_agent(agent_kind_human);  // 3
  m.missiles.allocate();
  // A counter above zero is not the first frame after set-up, so "triggers" runs.
  m.frame_counter = 5;

  // The true argument is what brings the "reinforcements" step; frames given false never log it.
  m.frame(0.25f, true);

  // Humans step in index order (1, 3) before the horses (0, 2); the post frame then visits every
  // agent by index.
  const steps_t expected = {"shadow",        "physics 0.25",  "reinforcements", "triggers",     "missile",
                            "human frame 1", "human frame 3", "horse frame 0",  "horse frame 2", "post frame 0",
                            "post frame 1",  "post frame 2",  "post frame 3",   "river",         "entities"};
  EXPECT_EQ(services.steps, expected);
  // The clock had already advanced when the reinforcements were checked.
  EXPECT_EQ(services.clock_at_reinforcements, 25000);
  EXPECT_EQ(m.frame_counter, 6u);
  EXPECT_FLOAT_EQ(m.frame_time, 0.25f);
}

TEST_F(MissionFrame, FreeSlotsNeverSpawnedRecordsAndUnrequestedStepsAreSkipped) {
  add_agent(agent_kind_human);
  // Clearing in_use frees the slot, so agent 1 gets neither a human nor a post step.
  add_agent(agent_kind_human).in_use = 0;
  m.allocate_agent();  // taken, never spawned
  m.frame(0.1f, false);
  EXPECT_EQ(steps_starting("reinforcements"), steps_t{});
  EXPECT_EQ(steps_starting("river"), steps_t{});
  EXPECT_EQ(steps_starting("human"), steps_t{"human frame 0"});
  EXPECT_EQ(steps_starting("post"), steps_t{"post frame 0"});
}

TEST_F(MissionFrame, NoTriggersOnTheFirstFrameAfterSetUp) {
  m.frame(0.1f, false);
  EXPECT_TRUE(steps_starting("triggers").empty());
  m.frame(0.1f, false);
  // Triggers start on the second frame.
  EXPECT_EQ(steps_starting("triggers").size(), 1u);
}

TEST_F(MissionFrame, MissionClockAdvancesByTheFrameTime) {
  m.frame(0.25f, false);
  EXPECT_EQ(clock_ticks(clock_mission), 25000);
  // 0.25 s is 25000 ticks, so the clock counts 100000 ticks a second.
  EXPECT_EQ(clock_increment_ticks(clock_mission), 25000);
  // A frame time of 0 leaves the clock and steps no physics; the rest runs.
  services.steps.clear();
  m.frame(0.0f, false);
  EXPECT_EQ(clock_ticks(clock_mission), 25000);
  EXPECT_EQ(clock_increment_ticks(clock_mission), 0);
  EXPECT_TRUE(steps_starting("physics").empty());
  EXPECT_EQ(steps_starting("shadow").size(), 1u);
  EXPECT_EQ(steps_starting("triggers").size(), 1u);
  EXPECT_EQ(steps_starting("entities").size(), 1u);
}

TEST_F(MissionFrame, TheWorkerGetsTheFrameTimeInsteadOfAnInlineStep) {
  // With the worker running, each frame's time is added to pending_physics_time (0.25 + 0.5 + 0 =
  // 0.75) and no inline physics step is logged.
  services.worker_running = true;
  m.frame(0.25f, false);
  m.frame(0.5f, false);
  m.frame(0.0f, false);
  EXPECT_TRUE(steps_starting("physics").empty());
  EXPECT_FLOAT_EQ(services.pending_physics_time, 0.75f);
}

TEST_F(MissionFrame, EntryPointPlacementResetsOnFramesOneSeventeenAndSoOn) {
  hm::frame own = hm::frame::identity();
  own.origin = vec3(5.0f, 6.0f, 0.0f);
  entry_point& e = m.entry_points[7];
  e.own_frame = own;
  const auto disturb = [&e]() {
    e.spawn_frame.origin = vec3(50.0f, 0.0f, 0.0f);
    e.row = 3;
    e.column = 4;
  };
  for (std::uint32_t counter = 0; counter < 34; ++counter) {
    // Disturbing before every frame means any frame that does not reset leaves 50, 3 and 4 in
    // place.
    disturb();
    m.frame(0.1f, false);
    // The frame counter equals the loop counter when each frame starts, so resets fall on counters
    // 1, 17 and 33, sixteen apart; a reset copies the own frame (x 5, y 6) and zeroes row and
    // column.
    const bool reset = counter == 1 || counter == 17 || counter == 33;
    EXPECT_EQ(e.row, reset ? 0 : 3) << counter;
    EXPECT_EQ(e.column, reset ? 0 : 4) << counter;
    EXPECT_EQ(e.spawn_frame.origin.x, reset ? 5.0f : 50.0f) << counter;
    if (reset) {
      EXPECT_EQ(e.row_frame.origin.y, 6.0f);
    }
  }
}

TEST_F(MissionFrame, RestingMissileRetiresOnTheFirstFrameAfterOneSecond) {
  entity shaft;
  missile& mi = m.missiles.allocate();
  mi.state = missile_hit_agent;
  // The timer starts at clock 0, so after 0.5 + 0.5 s it reads exactly 1.0, which is not enough;
  // at 1.1 the missile goes.
  mi.state_timer = timer(clock_mission);
  mi.entity = &shaft;
  m.frame(0.5f, false);
  m.frame(0.5f, false);  // exactly 1.0 s: kept
  EXPECT_EQ(test::live_missiles(m.missiles), 1);
  m.frame(0.1f, false);
  EXPECT_EQ(test::live_missiles(m.missiles), 0);
  // The retired slot is pushed to the back of the free list and its entity moves to
  // stuck_missiles.
  EXPECT_EQ(m.missiles.free_slots().back(), mi.slot);
  ASSERT_EQ(m.stuck_missiles.size(), 1u);
  EXPECT_EQ(m.stuck_missiles[0], &shaft);
}

TEST_F(MissionFrame, RetirementByStateTimerAndHeight) {
  struct retire_case {
    std::int32_t state;
    float height;
    bool retired;
  };
  // After 1.5 s every resting state retires, a flying missile does not, and any missile below -100
  // retires; exactly -100 stays.
  const retire_case cases[] = {
      {missile_flying, 0.0f, false},     {missile_stuck, 0.0f, true},    {missile_hit_agent, 0.0f, true},
      {missile_spent, 0.0f, true},       {missile_flying, -100.5f, true}, {missile_flying, -100.0f, false},
      {missile_stuck, -100.5f, true},
  };
  for (const retire_case& c : cases) {
    // A new mission per case keeps each case's missile count separate.
    mission fresh;
    fresh.set_services(&services);
    missile& mi = fresh.missiles.allocate();
    mi.state = c.state;
    mi.position.z = c.height;
    mi.state_timer = timer(clock_mission);
    fresh.frame(1.5f, false);
    EXPECT_EQ(test::live_missiles(fresh.missiles), c.retired ? 0 : 1) << c.state << " " << c.height;
    // A missile without an entity leaves nothing in the scene.
    EXPECT_TRUE(fresh.stuck_missiles.empty());
  }
  // Below -100 it goes at once, whatever its timer.
  missile& falling = m.missiles.allocate();
  falling.position.z = -101.0f;
  m.frame(0.01f, false);
  EXPECT_EQ(test::live_missiles(m.missiles), 0);
}

TEST_F(MissionFrame, StuckMissilesAreThinnedOneAFrameAboveTheLimit) {
  std::vector<std::unique_ptr<entity>> shafts;
  // stuck_missile_limit is 768, as the next assertion shows; at the limit nothing is removed.
  for (int i = 0; i < stuck_missile_limit; ++i) {
    shafts.push_back(std::make_unique<entity>());
    m.stuck_missiles.push_back(shafts.back().get());
  }
  m.frame(0.1f, false);
  EXPECT_TRUE(services.removed.empty());
  EXPECT_EQ(m.stuck_missiles.size(), 768u);

  shafts.push_back(std::make_unique<entity>());
  m.stuck_missiles.push_back(shafts.back().get());
  shafts.push_back(std::make_unique<entity>());
  m.stuck_missiles.push_back(shafts.back().get());
  // 770 entries: the draw 775 picks entry 775 mod 770 = 5, whose place the
  // last entry takes.
  services.draws = {775};
  m.frame(0.1f, false);
  ASSERT_EQ(services.removed.size(), 1u);
  EXPECT_EQ(services.removed[0], shafts[5].get());
  EXPECT_EQ(m.stuck_missiles.size(), 769u);
  EXPECT_EQ(m.stuck_missiles[5], shafts[769].get());
  // 769: one more goes the next frame, then none.
  m.frame(0.1f, false);
  EXPECT_EQ(m.stuck_missiles.size(), 768u);
  m.frame(0.1f, false);
  EXPECT_EQ(m.stuck_missiles.size(), 768u);
  EXPECT_EQ(services.removed.size(), 2u);
}

TEST_F(MissionFrame, RiverPhaseAdvancesAndWrapsAtOneHundred) {
  entity river;
  m.river_entity = &river;
  m.frame(0.5f, false);
  // 0.5 s gives phase 0.02, a rate of 0.04 a second; the flow is the 50000 ticks after two 0.25 s
  // calls' worth of clock, times 7.5e-6.
  EXPECT_FLOAT_EQ(services.river_phase, 0.02f);
  EXPECT_FLOAT_EQ(services.river_flow, 50000 * 7.5e-6f);
  // 99.99 + 0.02 = 100.01, past the wrap point.
  m.river_phase = 99.99f;
  m.frame(0.5f, false);
  // 100.01 wraps to its fraction.
  EXPECT_NEAR(services.river_phase, 0.01f, 1e-4f);
}

// The program's own river animation under the recording services.
class flowing_services : public recording_services {
 public:
  void set_river_animation(mission& m, float phase, float flow) override {
    recording_services::set_river_animation(m, phase, flow);
    // The call is logged first, then the base mission_services version does the texture work the
    // test measures.
    mission_services::set_river_animation(m, phase, flow);
  }
};

TEST(MissionRiver, TheWaterOfTheTerrainsRiverEntitySlidesByThePhaseAndTheGroundStays) {
  material water_material;
  material ground_material;
  // The terrain generator is global; the end of the test clears what is set here so later tests
  // find none of it.
  g_terrain_generator.water_mesh = std::make_unique<mesh>();
  g_terrain_generator.water_mesh->set_material(&water_material);
  entity block;  // a terrain block with its ground and the water given to it
  auto ground = std::make_unique<mesh>();
  ground->set_material(&ground_material);
  mesh& ground_mesh = *ground;
  block.add_mesh(std::move(ground));
  // The water in the block is a copy of the generator's water mesh; the test expects only that
  // copy to move.
  block.add_mesh(g_terrain_generator.water_mesh->create_copy());
  mesh& water = *block.meshes.back();
  g_terrain_generator.river_entity = &block;

  mission m;
  flowing_services services;
  m.set_services(&services);
  m.river_entity = g_terrain_generator.river_entity;
  m.frame(0.5f, false);
  m.frame(0.5f, false);
  // 0.04 a second: 0.04 after one second, on both texture axes.
  EXPECT_FLOAT_EQ(water.texture_offset[0], 0.04f);
  EXPECT_FLOAT_EQ(water.texture_offset[1], 0.04f);
  EXPECT_EQ(ground_mesh.texture_offset[0], 0.0f);
  EXPECT_EQ(ground_mesh.texture_offset[1], 0.0f);
  // A water texture drawn in frames runs through them 0.75 times a second
  // of the mission clock: 7.5e-6 a tick.
  EXPECT_FLOAT_EQ(water.texture_phase,
                  static_cast<float>(clock_ticks(clock_mission) % 1000000000) * 7.5e-6f);
  EXPECT_GT(water.texture_phase, 0.0f);
  EXPECT_EQ(ground_mesh.texture_phase, 0.0f);

  // The mission's pointer is dropped and the block's meshes cleared before the generator's water
  // mesh is released.
  m.river_entity = nullptr;
  block.meshes.clear();
  g_terrain_generator.water_mesh.reset();
  g_terrain_generator.river_entity = nullptr;
}

TEST_F(MissionFrame, ClearEmptiesTheSceneWithItsStuckMissiles) {
  entity shaft;
  m.stuck_missiles.push_back(&shaft);
  m.scene_prop_instances.resize(3);
  add_agent(agent_kind_human);
  m.player_agent = 0;
  m.player_horse = 1;
  m.missiles.allocate();
  m.player_spawn_position = vec3(1.0f, 2.0f, 3.0f);
  m.clear();
  EXPECT_TRUE(m.stuck_missiles.empty());
  EXPECT_TRUE(m.scene_prop_instances.empty());
  EXPECT_EQ(m.first_live_agent(), m.agents.count());
  EXPECT_EQ(test::live_missiles(m.missiles), 0);
  EXPECT_EQ(m.player_agent, -1);
  EXPECT_EQ(m.player_horse, -1);
  // Clear puts the spawn position back at 10 on x and z.
  EXPECT_EQ(m.player_spawn_position.x, 10.0f);
  EXPECT_EQ(m.player_spawn_position.z, 10.0f);
  EXPECT_EQ(m.scene, nullptr);
  // The next mission's frames find nothing of the old scene to remove.
  for (int i = 0; i < 3; ++i) m.frame(0.1f, false);
  EXPECT_TRUE(services.removed.empty());
}

// Each step of the walk over the humans looks for near enemies, then its man
// moves 3 m east: the scan of a later step sees a man stepped before where
// his step took him and one not yet stepped where he stood, in this frame
// and the next.
TEST_F(MissionFrame, ScansDuringTheWalkSeeEachManWhereHisRecordHasHim) {
  struct scanning_steps : recording_services {
    std::vector<std::vector<float>> seen;
    void agent_frame(mission& mm, agent& a, float dt) override {
      recording_services::agent_frame(mm, a, dt);
      update_nearby_enemies(mm, a);
      if (a.index == 1) {
        std::vector<float> distances;
        for (int k = 0; k < a.ai.nearby_enemy_count; ++k)
          distances.push_back(a.ai.nearby_enemies[static_cast<std::size_t>(k)].distance);
        seen.push_back(distances);
      } else {
        // Agents 0 and 2 move 3 m east after their scan; agent 1 only scans.
        a.position().x += 3.0f;
      }
    }
  } steps;
  m.set_services(&steps);
  m.set_team_relation(0, 1, team_relation_enemy);
  for (const float x : {0.0f, 10.0f, 20.0f}) {
    agent& a = add_agent(agent_kind_human);
    a.team = x == 10.0f ? 0 : 1;
    a.position() = vec3(x, 0.0f, 0.0f);
  }
  m.frame(0.1f, false);
  m.frame(0.1f, false);
  // The local steps object dies at the end of the test, before the fixture's mission, so the
  // mission is pointed back at the fixture's services.
  m.set_services(&services);
  ASSERT_EQ(steps.seen.size(), 2u);
  // Frame one: agent 0 already moved 0 to 3 (distance 7), agent 2 not yet stepped at 20 (10).
  // Frame two: 6 and 23, giving 4 and 13.
  EXPECT_EQ(steps.seen[0], (std::vector<float>{7.0f, 10.0f}));
  EXPECT_EQ(steps.seen[1], (std::vector<float>{4.0f, 13.0f}));
}

TEST_F(MissionFrame, AgentLookupByIndex) {
  // Seventeen agents take indices 0 to 16.
  for (int i = 0; i < 17; ++i) add_agent(agent_kind_human);
  ASSERT_NE(m.get_agent(16), nullptr);
  EXPECT_EQ(m.get_agent(16)->index, 16);
  EXPECT_EQ(m.get_agent(15)->index, 15);
  // Index 17 was never allocated, so the live lookup finds nothing.
  EXPECT_EQ(m.get_live_agent(17), nullptr);
  EXPECT_EQ(m.get_agent(-1), nullptr);
  EXPECT_EQ(m.get_agent(32), nullptr);
}

TEST(MissionTeams, RelationsAreSymmetricAndOutsideTeamsCountAsSeven) {
  mission m;
  m.set_team_relation(0, 1, -1);
  // Team 9 is stored as team 7, so the pair reads back as (7, 2), and team -3 as 7 too.
  m.set_team_relation(2, 9, 1);
  // A relation of -5 reads back as -1, so out-of-range relations are clamped.
  m.set_team_relation(3, 4, -5);
  EXPECT_TRUE(m.teams_are_enemies(0, 1));
  EXPECT_TRUE(m.teams_are_enemies(1, 0));
  EXPECT_TRUE(m.teams_are_allies(7, 2));
  EXPECT_TRUE(m.teams_are_allies(2, -3));
  EXPECT_EQ(m.team_relation(4, 3), -1);
  // A pair never set reads 0, neither enemy nor ally.
  EXPECT_EQ(m.team_relation(0, 2), 0);
}

}  // namespace
}  // namespace hm
