/*
 * Answers every question script_mission_host asks with a fixed value and takes every command as a
 * no-op, so module code that reaches for agents, teams, props, lights or timers gets an answer
 * from a tool with no battle. It holds no state: each answer is the same whatever the arguments
 * and whatever was set before. Calls may therefore come in any order, and a get after its set
 * returns the default, not the value set.
 */
#pragma once
// The empty mission of a command-line tool that fights no battle: every
// query answers as a world without agents, props or scene does, and what
// module code sets is dropped. Test programs take it as their mission
// neighbour too.
#include <cstdint>

#include "script/host/script_host.h"

namespace hm {

// No battle is ever fought: counts of 0, ids of -1.
class no_battle_host : public script_mission_host {
 public:
  // Zero slots, and agent_slot_in_use is false for every index, so no agent id is ever valid here.
  int agent_slot_count() const override { return 0; }
  bool agent_slot_in_use(int) const override { return false; }
  // Both return 0, the same number as agent_slot_count(), so the id they hand back is never a slot
  // in use.
  int first_live_agent() const override { return 0; }
  int next_live_agent(int) const override { return 0; }
  int scene_prop_instance_count() const override { return 0; }
  // Null for every agent: no slot vector exists, so a caller that reads or writes agent slots has
  // to check the pointer first.
  slot_vector* agent_slots(int) override { return nullptr; }
  int agent_troop(int) const override { return -1; }
  int mission_value() const override { return 0; }
  // The bool-returning queries with an out parameter report false and leave that parameter as the
  // caller passed it.
  bool event_object_position(int, vec3&) const override { return false; }
  bool ground_height_in_scene(float, float, float&) const override { return false; }
  int player_agent() const override { return -1; }
  int agent_state(int) const override { return 0; }
  int agent_team(int) const override { return -1; }
  int team_member_count(int) const override { return 0; }
  int team_relation(int, int) const override { return 0; }
  // Time stands still: this and script_timer_seconds always answer 0, and restart_script_timer has
  // nothing to reset.
  float seconds_since_reference() const override { return 0.0f; }
  void heal_agent(int) override {}
  bool has_mission() const override { return false; }
  void clear_spawn_flags() override {}
  void count_spawn_group_agents(int, int) override {}
  int agent_horse_item(int) const override { return -1; }
  float script_timer_seconds(int) const override { return 0.0f; }
  void restart_script_timer(int) override {}
  int strength_word() const override { return 0; }
  // 1 rather than 0, so a value scaled by this factor keeps its size.
  float strength_factor(int) const override { return 1.0f; }
  int player_side_word() const override { return -1; }
  int battle_flag_word() const override { return 0; }
  // set_agent_word stores nothing, so this reads 0 even right after a set; set_mission_word and
  // mission_word behave the same way.
  std::int32_t agent_word(int, agent_field) const override { return 0; }
  void set_agent_word(int, agent_field, std::int32_t) override {}
  // The identity frame stands in for an agent's position, as it does for prop_instance_frame and
  // scripted_destination.
  frame agent_position_frame(int, bool) const override { return frame::identity(); }
  void move_agent(int, const vec3&) override {}
  float agent_hit_points(int) const override { return 0.0f; }
  float agent_max_hit_points(int) const override { return 0.0f; }
  void set_agent_hit_points(int, float) override {}
  void deliver_scripted_blow(int, int) override {}
  int wielded_item_kind(int, int) const override { return -1; }
  int remaining_ammo(int) const override { return 0; }
  void refill_agent_ammo(int, int) override {}
  bool agent_has_item(int, std::int64_t) const override { return false; }
  void set_scripted_destination(int, const frame&) override {}
  frame scripted_destination(int) const override { return frame::identity(); }
  void clear_scripted_destination(int) override {}
  void set_speed_limit(int, float) override {}
  void set_agent_action(int, int) override {}
  void set_animation_progress(int, float) override {}
  void play_agent_voice(int, int) override {}
  void set_agent_team(int, std::int64_t) override {}
  std::int32_t class_order(int, int, order_field) const override { return -1; }
  bool class_selected(int, int) const override { return false; }
  void select_classes(int, int) override {}
  void give_order(int, int, int) override {}
  void set_hold_position(int, int, const vec3&) override {}
  vec3 hold_position(int, int) const override { return {}; }
  int team_leader(int) const override { return -1; }
  void set_team_leader(int, int) override {}
  void set_team_relation(int, int, int) override {}
  bool entry_point_frame(int, frame&) const override { return false; }
  // Both corners get the same default vec3, so the scene rectangle has no extent.
  void scene_rectangle(vec3& low, vec3& high) const override { low = high = vec3(); }
  bool in_ground_area(float, float) const override { return false; }
  void set_mission_word(int, std::int32_t) override {}
  std::int32_t mission_word(int) const override { return 0; }
  void start_countdown(float) override {}
  int last_live_agent_of_troop(int) const override { return -1; }
  int count_prop_instances(int) const override { return 0; }
  int nth_prop_instance(int, int) const override { return -1; }
  frame prop_instance_frame(int, int) const override { return frame::identity(); }
  void set_prop_instance_frame(int, const frame&) override {}
  void start_prop_move(int, const frame&, float) override {}
  void replace_prop_kind(int, int) override {}
  void add_scene_light(const vec3&, const vec3&, float, float) override {}
  void add_trigger_light(int, const vec3&, const vec3&, float, float) override {}
  void add_reinforcements(int, int) override {}
  // Nothing is spawned: spawn_agent_at, spawn_horse_at and spawn_item_at all give -1, the value
  // this host answers with wherever an agent, troop or item id is asked for.
  int spawn_agent_at(int, const frame&) override { return -1; }
  int spawn_horse_at(int, int, const frame&) override { return -1; }
  void add_trigger_particle_system(int, int, const vec3&) override {}
  void restart_trigger_particle_system(int, int, int) override {}
  void add_mission_particle_system(int, const frame&, int) override {}
  int spawn_item_at(int, int, const frame&) override { return -1; }
  // Null: there is no camera for module code to drive.
  script_camera* scripted_camera() override { return nullptr; }
  void set_fog(float, bool, std::uint32_t) override {}
};

}  // namespace hm
