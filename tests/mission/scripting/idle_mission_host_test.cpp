// The mission's script host over the idle mission the program keeps outside
// a battle (no template, no scene, no agents): every hook answers as an empty
// world does, for ids in range, out of range and negative alike, and nothing
// module code does there makes the idle mission hold anything.
#include <gtest/gtest.h>

#include <cstdint>

#include "mission/records/mission.h"
#include "mission/scripting/mission_script_host.h"
#include "script/host/script_host.h"

namespace hm {
namespace {

using agent_field = script_mission_host::agent_field;
using order_field = script_mission_host::order_field;

// Ids module code could hand over: on the idle mission's empty tables every
// agent, prop instance and entry id is out of range.
constexpr int ids[] = {0, 1, 7, 8, 31, 64, 100000, -1, -40, -50, -100000};
// Teams are 0..7 even outside a battle; these lie outside.
constexpr int bad_teams[] = {8, 31, 100000, -1, -100000};

bool same(const vec3& a, const vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

bool is_identity(const frame& f) {
  const frame i = frame::identity();
  return same(f.origin, i.origin) && same(f.rot.s, i.rot.s) && same(f.rot.f, i.rot.f) && same(f.rot.u, i.rot.u);
}

class IdleMissionHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // The idle mission is a mission nobody set up.
    ASSERT_EQ(idle.template_index, -1);
    ASSERT_EQ(idle.scene, nullptr);
  }

  // What makes the idle world no longer empty.
  void expect_still_empty() {
    EXPECT_EQ(idle.agents.count(), 0);
    EXPECT_EQ(idle.prop_instance_count(), 0);
    EXPECT_EQ(idle.scene, nullptr);
    EXPECT_EQ(host.agent_slot_count(), 0);
    EXPECT_EQ(host.scene_prop_instance_count(), 0);
  }

  mission idle;
  mission_script_host host{idle};
};

TEST_F(IdleMissionHost, questions_answer_as_an_empty_world) {
  EXPECT_FALSE(host.has_mission());
  EXPECT_EQ(host.agent_slot_count(), 0);
  EXPECT_EQ(host.scene_prop_instance_count(), 0);
  // The loop over live agents ends at once: the first live agent is the slot
  // count.
  EXPECT_EQ(host.first_live_agent(), host.agent_slot_count());
  EXPECT_EQ(host.player_agent(), -1);
  EXPECT_EQ(host.scripted_camera(), nullptr);
  EXPECT_EQ(host.last_live_agent_of_troop(0), -1);
  vec3 low(1.0f, 1.0f, 1.0f), high(1.0f, 1.0f, 1.0f);
  host.scene_rectangle(low, high);
  EXPECT_TRUE(same(low, high));
  float height = 7.0f;
  EXPECT_FALSE(host.ground_height_in_scene(0.0f, 0.0f, height));
  EXPECT_FALSE(host.in_ground_area(0.0f, 0.0f));

  for (const int id : ids) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(host.agent_slot_in_use(id));
    EXPECT_EQ(host.agent_slots(id), nullptr);
    EXPECT_EQ(host.agent_troop(id), -1);
    EXPECT_EQ(host.agent_state(id), 0);
    EXPECT_EQ(host.agent_team(id), -1);
    EXPECT_EQ(host.agent_horse_item(id), -1);
    EXPECT_EQ(host.agent_word(id, agent_field::troop), 0);
    EXPECT_EQ(host.agent_word(id, agent_field::mount), -1);
    EXPECT_EQ(host.agent_word(id, agent_field::rider), -1);
    EXPECT_TRUE(is_identity(host.agent_position_frame(id, false)));
    EXPECT_TRUE(is_identity(host.agent_position_frame(id, true)));
    EXPECT_EQ(host.agent_hit_points(id), 0.0f);
    EXPECT_EQ(host.agent_max_hit_points(id), 0.0f);
    EXPECT_EQ(host.wielded_item_kind(id, 0), -1);
    EXPECT_EQ(host.wielded_item_kind(id, 1), -1);
    EXPECT_EQ(host.remaining_ammo(id), 0);
    EXPECT_FALSE(host.agent_has_item(id, 0));
    EXPECT_TRUE(is_identity(host.scripted_destination(id)));
    EXPECT_EQ(host.team_member_count(id), 0);
    EXPECT_EQ(host.count_prop_instances(id), 0);
    EXPECT_EQ(host.nth_prop_instance(id, 0), -1);
    EXPECT_TRUE(is_identity(host.prop_instance_frame(id, 0)));
    EXPECT_TRUE(is_identity(host.prop_instance_frame(id, 2)));
    frame entry = frame::identity();
    entry.origin = vec3(3.0f, 4.0f, 5.0f);
    EXPECT_FALSE(host.entry_point_frame(id, entry));
    EXPECT_TRUE(same(entry.origin, vec3(3.0f, 4.0f, 5.0f)));
    vec3 at(9.0f, 9.0f, 9.0f);
    EXPECT_FALSE(host.event_object_position(id, at));
    EXPECT_TRUE(same(at, vec3(9.0f, 9.0f, 9.0f)));
  }
  for (const int t : bad_teams) {
    SCOPED_TRACE(t);
    EXPECT_EQ(host.team_leader(t), -1);
    EXPECT_EQ(host.team_relation(t, 0), 0);
    EXPECT_EQ(host.class_order(t, script_all_classes, order_field::movement), -1);
    EXPECT_FALSE(host.class_selected(t, 0));
    EXPECT_TRUE(same(host.hold_position(t, script_all_classes), vec3()));
    EXPECT_EQ(host.script_timer_seconds(t), 0.0f);
  }
  // Every team of a mission nobody set up is leaderless and empty.
  for (int t = 0; t < 8; ++t) {
    EXPECT_EQ(host.team_leader(t), -1) << t;
    EXPECT_EQ(host.team_member_count(t), 0) << t;
  }
}

// Module code's changes land nowhere: no agent, horse or item appears, no
// light or particle system is made, and no out-of-range id is written.
TEST_F(IdleMissionHost, changes_leave_the_idle_mission_empty) {
  const frame at = frame::identity();
  const vec3 p(1.0f, 2.0f, 3.0f);
  host.clear_spawn_flags();
  host.count_spawn_group_agents(0, 5);
  host.set_fog(120.0f, true, 0xFF808080u);
  host.set_mission_word(5, 3);
  host.add_scene_light(p, p, 0.5f, 0.2f);
  host.add_mission_particle_system(0, at, 100);
  // No template: the bad record is told on the message list, nothing spawns.
  host.add_reinforcements(0, 3);
  for (const int id : ids) {
    SCOPED_TRACE(id);
    host.heal_agent(id);
    host.set_agent_word(id, agent_field::script_word_1, 4);
    host.move_agent(id, p);
    host.set_agent_hit_points(id, 50.0f);
    host.deliver_scripted_blow(id, id);
    host.refill_agent_ammo(id, 1);
    host.set_scripted_destination(id, at);
    host.clear_scripted_destination(id);
    host.set_speed_limit(id, 2.0f);
    host.set_agent_action(id, 1);
    host.set_animation_progress(id, 0.5f);
    host.play_agent_voice(id, 0);
    host.set_agent_team(id, 1);
    host.set_prop_instance_frame(id, at);
    host.start_prop_move(id, at, 1.0f);
    host.replace_prop_kind(id, 0);
    host.add_trigger_light(id, p, p, 0.5f, 0.2f);
    host.add_trigger_particle_system(id, 0, p);
    host.restart_trigger_particle_system(id, 0, 3);
    host.restart_script_timer(id);
    EXPECT_EQ(host.spawn_agent_at(id, at), -1);
    EXPECT_EQ(host.spawn_horse_at(id, -1, at), -1);
    EXPECT_EQ(host.spawn_item_at(id, -1, at), -1);
  }
  for (const int t : bad_teams) {
    SCOPED_TRACE(t);
    host.select_classes(t, script_all_classes);
    host.give_order(t, script_all_classes, 0);
    host.set_hold_position(t, script_all_classes, p);
    host.set_team_leader(t, 3);
    host.set_team_relation(t, 0, 1);
    host.set_team_relation(0, t, 1);
  }
  expect_still_empty();
  EXPECT_FALSE(host.has_mission());
  EXPECT_EQ(host.scripted_camera(), nullptr);
  for (int t = 0; t < 8; ++t) EXPECT_EQ(host.team_leader(t), -1) << t;
}

}  // namespace
}  // namespace hm
