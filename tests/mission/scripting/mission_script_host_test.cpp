/*
 * Tests the mission script host over a mission holding eighteen agents. Ids from scripts are
 * checked against the agent pool and the prop instance table, and negative ids name the event's
 * prop or agent. The fixture swaps this host into the current script host for each test and
 * restores the earlier one in TearDown, so the free validate functions answer from this mission.
 * Team counts, ground height inside the scene rectangle, moves, team changes, fog and healing are
 * each read back from the mission's records.
 */
#include "mission/scripting/mission_script_host.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/collision/face.h"
#include "mission/records/mission.h"
#include "render/scene/scene_world.h"
#include "script/state/script_errors.h"
#include "support/body_parts.h"

namespace hm {
namespace {

class MissionScriptHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // Agents 0..17 alternate between teams 0 and 1, with troop 100 + i, standing at x = i; then 5
    // is freed, 3 killed and 7 made a horse, so the checks meet each kind of record.
    for (int i = 0; i < 18; ++i) {
      agent& a = m.allocate_agent();
      a.state = agent_state_alive;
      a.team = i % 2;
      a.troop = 100 + i;
      a.position() = vec3(static_cast<float>(i), 0.0f, 0.0f);
    }
    m.get_agent(5)->in_use = 0;
    m.get_agent(3)->state = agent_state_dead;
    m.get_agent(7)->kind = agent_kind_horse;
    // Only the mission part of the current host is replaced; saved keeps the whole earlier host so
    // TearDown can put it back.
    script_host h = current_script_host();
    h.mission = &host;
    saved = set_script_host(h);
  }
  void TearDown() override { set_script_host(saved); }

  mission m;
  mission_script_host host{m};
  script_host saved;
};

TEST_F(MissionScriptHost, AgentIdsFromScriptsAreCheckedAgainstThePool) {
  struct id_case {
    std::int64_t id;
    bool valid;
  };
  // Slot 5 is free, 18 lies past the pool, and -1 is negative; the expected true for 0x100000001
  // matches its low 32 bits, which give 1.
  const id_case cases[] = {{0, true}, {16, true}, {17, true}, {5, false}, {18, false},
                           {31, false}, {32, false}, {-1, false}, {0x100000000ll + 1, true}};
  for (const id_case& c : cases) EXPECT_EQ(validate_agent_id(c.id), c.valid) << c.id;
  EXPECT_EQ(host.agent_troop(16), 116);
  EXPECT_EQ(host.agent_troop(5), -1);
  EXPECT_EQ(host.agent_team(40), -1);
  EXPECT_EQ(host.agent_slots(5), nullptr);
  ASSERT_NE(host.agent_slots(16), nullptr);
  host.agent_slots(16)->set(3, 9);
  EXPECT_EQ(m.get_agent(16)->slots.get(3), 9);
}

TEST_F(MissionScriptHost, PropInstanceIdsAndEventObjects) {
  m.scene_prop_instances.resize(2);
  m.scene_prop_instances[1].current_frame.origin = vec3(4.0f, 5.0f, 6.0f);
  EXPECT_TRUE(validate_scene_prop_instance_id(1));
  EXPECT_FALSE(validate_scene_prop_instance_id(2));
  vec3 where;
  // -42 fails until event_prop_instance is set, then gives instance 1's origin; an out-of-range
  // instance 9 fails; -50 reads event_agent, agent 16 at x = 16; -8 names neither.
  EXPECT_FALSE(host.event_object_position(-42, where));
  m.event_prop_instance = 1;
  ASSERT_TRUE(host.event_object_position(-42, where));
  EXPECT_EQ(where.y, 5.0f);
  m.event_prop_instance = 9;
  EXPECT_FALSE(host.event_object_position(-43, where));
  m.event_agent = 16;
  ASSERT_TRUE(host.event_object_position(-50, where));
  EXPECT_EQ(where.x, 16.0f);
  EXPECT_FALSE(host.event_object_position(-8, where));
}

TEST_F(MissionScriptHost, TeamsCountTheirLiveHumans) {
  m.set_team_relation(0, 1, -1);
  // Team 1: agents 1, 3 (dead), 5 (free), 7 (horse), 9, 11, 13, 15, 17.
  EXPECT_EQ(host.team_member_count(1), 6);
  // All nine even ids are alive humans in use; team 8 lies outside 0..7 and counts 0.
  EXPECT_EQ(host.team_member_count(0), 9);
  EXPECT_EQ(host.team_member_count(8), 0);
  EXPECT_EQ(host.team_relation(1, 0), -1);
  // Set one way as 0, 1, the relation reads back as 1, 0; team 12 is out of range and gives 0.
  EXPECT_EQ(host.team_relation(1, 12), 0);
}

TEST_F(MissionScriptHost, GroundHeightInsideTheSceneRectangle) {
  // The scene spans 0..20 on x and y, but its only face covers 0..10 at height 2, so points beyond
  // it have no ground.
  m.scene = std::make_unique<scene_world>(vec3(0, 0, 0), vec3(20, 20, 0), 3, 3, 0);
  m.scene->add_body(test::new_face({vec3(0, 0, 2), vec3(10, 0, 2), vec3(10, 10, 2), vec3(0, 10, 2)}));
  m.scene_max_x = 20.0f;
  m.scene_max_y = 20.0f;
  float height = 0.0f;
  ASSERT_TRUE(host.ground_height_in_scene(5.0f, 5.0f, height));
  EXPECT_EQ(height, 2.0f);
  EXPECT_FALSE(host.ground_height_in_scene(15.0f, 15.0f, height));  // no ground there
  EXPECT_FALSE(host.ground_height_in_scene(20.0f, 5.0f, height));   // the far edge is outside
  EXPECT_FALSE(host.ground_height_in_scene(-1.0f, 5.0f, height));
}

// A script moving an agent or changing its team during the walk over the
// humans has the scans read the records' new values.
TEST_F(MissionScriptHost, MovesAndTeamChangesReachTheScansRows) {
  // Rows are fetched anew after each change, and each time they hold the record's new x, y and
  // team.
  m.scan_rows.open();
  const agent_scan_row* rows = m.scan_rows.rows_for_scan(m.agents);
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows[2].position().x, 2.0f);
  EXPECT_EQ(rows[4].team, 0);
  host.move_agent(2, vec3(9.0f, 1.0f, 0.0f));
  rows = m.scan_rows.rows_for_scan(m.agents);
  EXPECT_EQ(rows[2].position().x, 9.0f);
  EXPECT_EQ(rows[2].position().y, 1.0f);
  host.set_agent_team(4, 1);
  rows = m.scan_rows.rows_for_scan(m.agents);
  EXPECT_EQ(rows[4].team, 1);
  m.scan_rows.close();
}

// A script that moves an agent sets him down on the ground at the new place:
// the ground's height, his spawn position there and fresh AI values.
TEST_F(MissionScriptHost, AMovedAgentIsSetDownOnTheGround) {
  m.scene = std::make_unique<scene_world>(vec3(0, 0, 0), vec3(20, 20, 0), 3, 3, 0);
  m.scene->add_body(test::new_face({vec3(0, 0, 2), vec3(10, 0, 2), vec3(10, 10, 2), vec3(0, 10, 2)}));
  agent& a = *m.get_agent(2);
  // The z of 9 asked for gives way to the ground's height of 2, and the spawn position follows it.
  host.move_agent(2, vec3(4.0f, 6.0f, 9.0f));
  EXPECT_EQ(a.position().x, 4.0f);
  EXPECT_EQ(a.position().y, 6.0f);
  EXPECT_EQ(a.position().z, 2.0f);
  EXPECT_EQ(a.spawn_position.z, 2.0f);
  EXPECT_EQ(a.placed_value, 9);
  // Each personality value is checked to lie in [-1, 1).
  for (const float v : a.ai.personality) {
    EXPECT_GE(v, -1.0f);
    EXPECT_LT(v, 1.0f);
  }
}

// Module code's fog: from 1 m to the distance, 3 / distance thick, in the
// colour given or, given none, the sky's own even after another colour was
// set; the distance is kept also without a scene.
TEST_F(MissionScriptHost, FogTakesTheGivenColourOrTheSkysOwn) {
  host.set_fog(50.0f, false, 0xFF000000u);
  EXPECT_FLOAT_EQ(m.weather.fog_distance, 50.0f);
  m.scene = std::make_unique<scene_world>(vec3(0, 0, 0), vec3(20, 20, 0), 3, 3, 0);
  m.weather.sky_fog_colour = 0xFF8090A0u;
  m.scene->environment.fog_colour = 0xFF8090A0u;
  host.set_fog(300.0f, false, 0xFF000000u);
  EXPECT_EQ(m.scene->environment.fog_colour, 0xFF000000u);
  EXPECT_FLOAT_EQ(m.scene->environment.fog_range, 300.0f);
  // The density is 3 / 300 = 0.01, and the given black replaces the scene's fog colour.
  EXPECT_FLOAT_EQ(m.scene->environment.fog_density, 0.01f);
  // With the flag set and colour 0, the sky's 0xFF8090A0 comes back; the density is 3 / 200 =
  // 0.015.
  host.set_fog(200.0f, true, 0);
  EXPECT_EQ(m.scene->environment.fog_colour, 0xFF8090A0u);
  EXPECT_FLOAT_EQ(m.scene->environment.fog_density, 0.015f);
  EXPECT_FLOAT_EQ(m.weather.fog_distance, 200.0f);
}

TEST_F(MissionScriptHost, HealingRestoresTheMaximum) {
  agent& a = *m.get_agent(2);
  a.max_hit_points = 40.0f;
  a.hit_points = 3.0f;
  host.heal_agent(2);
  // The freed slot 5 and the negative id -3 change nothing; only agent 2 is raised to its 40
  // maximum.
  host.heal_agent(5);
  host.heal_agent(-3);
  EXPECT_EQ(a.hit_points, 40.0f);
}

}  // namespace
}  // namespace hm
