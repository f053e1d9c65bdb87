#pragma once
// The mission's side of the script hosts: agents, teams and scene-prop
// instances of the running mission.
#include <cstdint>

#include "engine/core/math.h"
#include "engine/core/ruv_string.h"
#include "script/host/mission_camera.h"
#include "script/host/record_data.h"

namespace hm {

// Numbers of the mission words script_mission_host::mission_word reads.
inline constexpr int mission_word_mode = 0;
inline constexpr int mission_word_sub_mode = 1;
inline constexpr int mission_word_value_5 = 5;
inline constexpr int mission_word_value_6 = 6;

// A class group of every class of a team.
inline constexpr int script_all_classes = 3;

// The mission object: agents and scene-prop instances.
// Filled by mission/scripting/mission_script_host.cpp (tools: tools/no_battle_host.h).
class script_mission_host {
 public:
  virtual ~script_mission_host() = default;
  virtual int agent_slot_count() const = 0;
  virtual bool agent_slot_in_use(int agent) const = 0;
  // Loop order over live agents: the first live agent's index, then the next
  // after an index; agent_slot_count() when there is none.
  virtual int first_live_agent() const = 0;
  virtual int next_live_agent(int agent) const = 0;
  virtual int scene_prop_instance_count() const = 0;
  // The agent's slots; null for an agent not in use.
  virtual slot_vector* agent_slots(int agent) = 0;
  // The troop of an agent in use, -1 otherwise.
  virtual int agent_troop(int agent) const = 0;
  // The mission value that the mission's statistics operation reads.
  virtual int mission_value() const = 0;
  // Where the object of a scene-prop (-40, -42, -43) or agent (-50, -51)
  // event trigger is; false in any other context or without a mission.
  virtual bool event_object_position(int context, vec3& out) const = 0;
  // The ground height at (x, y) when the point lies in the mission scene's
  // rectangle (min <= x < max, likewise y); false otherwise.
  virtual bool ground_height_in_scene(float x, float y, float& out) const = 0;
  // The player's agent, -1 when the mission has none (or there is no mission).
  virtual int player_agent() const = 0;
  // State word of an agent in use (1 alive), its team (0 to 7).
  virtual int agent_state(int agent) const = 0;
  virtual int agent_team(int agent) const = 0;
  // Members still in a team, and the relation of two teams (-1 hostile).
  virtual int team_member_count(int team) const = 0;
  virtual int team_relation(int team_a, int team_b) const = 0;
  // Seconds of the mission clock since the mission's reference time.
  virtual float seconds_since_reference() const = 0;
  // An agent's hit points back to its maximum.
  virtual void heal_agent(int agent) = 0;
  // Whether a mission is set up (its spawn records exist).
  virtual bool has_mission() const = 0;
  // Every spawn record of the mission template is tried again by the
  // reinforcement check.
  virtual void clear_spawn_flags() = 0;
  // The mission counts the agents a spawn group at an entry slot will bring.
  virtual void count_spawn_group_agents(int slot, int count) = 0;

  // --- the mission's statistics (no mission: no agents, timers at 0) ---
  // The horse item kind an agent rides as (an agent without troop), -1 none.
  virtual int agent_horse_item(int) const = 0;
  // Seconds elapsed on the mission's script timer 0, 1 or 2, and its restart.
  virtual float script_timer_seconds(int) const = 0;
  virtual void restart_script_timer(int) = 0;
  // The mission's strength word and the factor the side strengths are
  // divided by for a strength word signed by the relation of the player's
  // team towards the side.
  virtual int strength_word() const = 0;
  virtual float strength_factor(int) const = 0;
  // Which side the player fights on (0 or 1; anything else: the meta
  // mission's battle flag decides).
  virtual int player_side_word() const = 0;
  virtual int battle_flag_word() const = 0;

  // --- agents as mission scripts read and steer them ---
  // Every agent argument below is an agent that validate_agent_id accepted.
  // Integer words of an agent, read by agent_word and (where scripts may set
  // them) written by set_agent_word.
  enum class agent_field {
    kind,           // 0 human, 1 horse
    mount,          // agent index, -1 none
    rider,          // agent index, -1 none
    troop,
    troop_word,     // the word after the troop
    origin_word,
    read_word,      // a word scripts only read
    paired_word_0,  // the two words read together
    paired_word_1,
    ai_mode,
    script_value,   // a further word scripts read
    script_word_1,  // three words scripts set
    script_word_2,
    script_word_3,
    order_class,    // 0 foot, 1 the troop-flag class, 2 mounted
    team,           // 0..7 (7 for a team word outside that range)
  };
  virtual std::int32_t agent_word(int, agent_field) const = 0;
  virtual void set_agent_word(int, agent_field, std::int32_t) = 0;
  // The agent's position (on its look direction when the agent has a scene
  // entity, else identity axes), or the frame of its scene entity.
  virtual frame agent_position_frame(int, bool /*entity_frame*/) const = 0;
  // Puts the agent at a point and updates its scene placement.
  virtual void move_agent(int, const vec3&) = 0;
  virtual float agent_hit_points(int) const = 0;
  virtual float agent_max_hit_points(int) const = 0;
  virtual void set_agent_hit_points(int, float) = 0;
  // A blow from the attacker's best wielded damage, applied at once; nothing
  // unless the victim is alive.
  virtual void deliver_scripted_blow(int /*attacker*/, int /*victim*/) = 0;
  // The item kind wielded in hand 0 or 1 (-1 none).
  virtual int wielded_item_kind(int, int) const = 0;
  virtual int remaining_ammo(int) const = 0;
  virtual void refill_agent_ammo(int, int) = 0;
  // Whether one of the ten equipment slots holds the item kind.
  virtual bool agent_has_item(int, std::int64_t) const = 0;
  // The scripted destination: set (the agent then goes there at once), read,
  // dropped.
  virtual void set_scripted_destination(int, const frame&) = 0;
  virtual frame scripted_destination(int) const = 0;
  virtual void clear_scripted_destination(int) = 0;
  // Metres per second.
  virtual void set_speed_limit(int, float) = 0;
  // An action on animation channel 0, and the progress of the first channel.
  virtual void set_agent_action(int, int) = 0;
  virtual void set_animation_progress(int, float) = 0;
  virtual void play_agent_voice(int, int) = 0;
  // Moves the agent to a team (0..7; other values keep its team), then makes
  // it the leader of its team when that has none.
  virtual void set_agent_team(int, std::int64_t) = 0;

  // --- teams and their battle orders: teams are 0..7; a class group is one
  // class 0..2 or script_all_classes ---
  enum class order_field { movement, riding, weapons, firing };
  // The value of the first selected class among `group` after selecting it;
  // -1 when none or when the value is outside its set. The selection is kept.
  virtual std::int32_t class_order(int, int, order_field) const = 0;
  virtual bool class_selected(int, int) const = 0;
  virtual void select_classes(int, int) = 0;
  // Gives an order (0..13) to the classes of `group` (-1: the classes already
  // selected), with the order message when the player is in the team.
  virtual void give_order(int, int, int) = 0;
  // Hold positions of the selected classes among `group`: set (when the point
  // lies in the scene) and read (zero when none is selected).
  virtual void set_hold_position(int, int, const vec3&) = 0;
  virtual vec3 hold_position(int, int) const = 0;
  virtual int team_leader(int) const = 0;
  virtual void set_team_leader(int, int) = 0;
  virtual void set_team_relation(int, int, int) = 0;
  // Entry point 0..63's frame; false without a mission.
  virtual bool entry_point_frame(int, frame&) const = 0;
  // The scene rectangle's corners (x, y; z 0).
  virtual void scene_rectangle(vec3& low, vec3& high) const = 0;
  // Whether the point lies in the ground area (min <= x < max, likewise y).
  virtual bool in_ground_area(float, float) const = 0;
  // Words by number: mission_word_mode and mission_word_sub_mode, and the
  // values 5 and 6 that scripts set.
  virtual void set_mission_word(int, std::int32_t) = 0;
  virtual std::int32_t mission_word(int) const = 0;
  // Starts the mission's countdown of `seconds`.
  virtual void start_countdown(float) = 0;
  // The last live agent of a troop, -1 none.
  virtual int last_live_agent_of_troop(int) const = 0;

  // --- scene-prop instances (ids already checked) ---
  // Instances in use of a scene-prop kind, and the n-th of them (-1 none).
  virtual int count_prop_instances(int) const = 0;
  virtual int nth_prop_instance(int, int) const = 0;
  // 0 the current frame, 1 the placement frame, 2 identity with the scale on
  // the diagonal.
  virtual frame prop_instance_frame(int, int) const = 0;
  virtual void set_prop_instance_frame(int, const frame&) = 0;
  virtual void start_prop_move(int, const frame&, float) = 0;
  // Every instance in use whose kind name is kind a's name becomes kind b.
  virtual void replace_prop_kind(int, int) = 0;

  // --- lights and spawning ---
  // A point light of the mission's scene at a point, in a colour, with the
  // flicker's magnitude and interval.
  virtual void add_scene_light(const vec3&, const vec3&, float, float) = 0;
  // The same light on the object whose item trigger runs (-50): at the light
  // position on the bone the item hangs from; nothing without such a bone.
  virtual void add_trigger_light(int /*context*/, const vec3& /*local*/, const vec3& /*colour*/, float /*flicker*/,
                                 float /*interval*/) = 0;
  // Brings the agents of a spawn record of the mission's template
  // (unchecked: a bad record is reported on the message list).
  virtual void add_reinforcements(int, int) = 0;
  // A new agent of a troop, or a horse of an item kind (with a modifier,
  // -1 none), at a frame; the agent's id, -1 when none was made.
  virtual int spawn_agent_at(int, const frame&) = 0;
  virtual int spawn_horse_at(int, int, const frame&) = 0;

  // A particle system of a kind on the object whose trigger runs (context
  // -40, -42, -43 a scene-prop instance, -50, -51 an agent's item at its
  // bone), at a point local to it; nothing for any other context.
  virtual void add_trigger_particle_system(int /*context*/, int /*kind*/, const vec3& /*local*/) = 0;
  // Restarts the trigger object's particle system of a kind with a number of
  // emissions; nothing when it has none.
  virtual void restart_trigger_particle_system(int /*context*/, int /*kind*/, int /*emissions*/) = 0;
  // A particle system of a kind in the mission's scene at a frame, with a
  // strength value (100 the kind's own).
  virtual void add_mission_particle_system(int /*kind*/, const frame& /*where*/, int /*value*/) = 0;
  // An item of a kind (modifier 0..42, -1 none), with its full amount, lying
  // at a frame: its scene-prop instance, -1 when none was made.
  virtual int spawn_item_at(int /*item_kind*/, int /*modifier*/, const frame& /*where*/) = 0;

  // --- the camera scripts steer; null without a mission ---
  virtual script_camera* scripted_camera() = 0;

  // --- the mission's scene ---
  // The fog module code sets: the mission keeps the distance, and its scene
  // (when it has one) is fogged from 1 to the distance (scene_world's
  // set_fog_range) in the colour, or in its skybox's fog colour when
  // skybox_colour is set. Called only while has_mission().
  virtual void set_fog(float, bool, std::uint32_t) = 0;
};

}  // namespace hm
