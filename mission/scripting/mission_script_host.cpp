/*
 * Gives scripts their view of a running mission and their commands on it. Nearly every member
 * takes an agent, team, group or prop index from a script and looks it up through the mission. If
 * the lookup fails, a command does nothing and a query returns a neutral value such as −1, 0 or an
 * identity frame. Work that belongs to other systems (blows, animation channels, voices, weapon
 * choice, spawning) goes through the routines hooks. mission_routines fills these at construction,
 * and connect_spawning adds the agent and horse spawners, which stay empty until it is called.
 * Commands that move agents, change their team or may fell them call scan_rows.note_change first.
 * mission_script_scope installs a host as the current script host for its lifetime and puts the
 * previous one back.
 */
#include "mission/scripting/mission_script_host.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/core/text/text_format.h"
#include "engine/resource/mesh.h"
#include "engine/resource/particle_system.h"
#include "mission/agent/particle_bursts.h"
#include "mission/props/prop_entity.h"
#include "engine/settings/game_options.h"
#include "mission/agent/agent_queries.h"
#include "mission/agent/agent_sounds.h"
#include "mission/ai/team_orders.h"
#include "mission/anim/agent_actions.h"
#include "mission/combat/blows.h"
#include "mission/control/weapon_choice.h"
#include "mission/frame/agent_placement.h"
#include "mission/records/combat_random.h"
#include "mission/records/mission.h"
#include "mission/records/mission_services.h"
#include "mission/scene/scene_queries.h"
#include "mission/setup/agent_spawn.h"
#include "mission/setup/spawning.h"
#include "mission/text/group_names.h"
#include "module/loading/scene_services.h"
#include "module/records/item_kind.h"
#include "module/troops/troop.h"
#include "module/records/mission_template.h"
#include "module/records/particle_system.h"
#include "module/records/scene_prop.h"
#include "module/text/translation_table.h"
#include "render/entity/entity.h"
#include "render/entity/skeleton_instance.h"
#include "render/scene/strategic_entity.h"
#include "render/scene/light.h"
#include "render/scene/scene_attachments.h"
#include "render/scene/scene_world.h"
#include "script/hooks/triggers.h"

namespace hm {

namespace {

// Context words of the event triggers whose object is a prop instance or an
// agent.
constexpr int context_prop_placed = -40;
constexpr int context_prop_struck = -42;
constexpr int context_prop_destroyed = -43;
constexpr int context_agent_a = -50;
constexpr int context_agent_b = -51;

// True only for the three prop-instance event contexts; the agent contexts are decided separately.
bool is_prop_context(int context) {
  return context == context_prop_placed || context == context_prop_struck || context == context_prop_destroyed;
}

// The mission's own routines behind the hooks.
mission_script_host::hooks mission_routines() {
  mission_script_host::hooks h;
  // The blow record is not read. The victim is looked up again, and if it is no longer live
  // nothing happens.
  h.receive_blow = [](mission& m, int victim, const blow_record&) {
    agent* a = m.get_live_agent(victim);
    if (a == nullptr) return;
    mission_combat_random random(m.services());
    receive_blow(m, *a, random);
  };
  h.set_channel_action = [](mission& m, int index, int channel, int action, std::uint32_t flags, float speed) {
    if (agent* a = m.get_live_agent(index)) set_channel_action(*a, channel, action, flags, speed);
  };
  h.play_voice = [](mission& m, int index, int sound) {
    if (agent* a = m.get_live_agent(index)) agent_sounds().play_voice_sound(m, *a, sound);
  };
  // The player chooses the player's own weapon.
  h.choose_weapon = rechoose_order_weapon;
  // The group's agents are counted for the record, and the reinforcement
  // check brings them.
  h.spawn_group = [](mission& m, int record, int count) {
    // The count is converted to unsigned and capped against the battle size from the game options.
    count_spawn_group_agents(m, record, static_cast<std::uint32_t>(count), g_game_options.battle_size);
    m.services().check_reinforcements(m);
  };
  return h;
}

}  // namespace

// The hooks start as the mission's own routines; spawn_agent and spawn_horse stay empty until
// connect_spawning is called.
mission_script_host::mission_script_host(mission& m) : routines(mission_routines()), mission_(m) {}

void mission_script_host::connect_spawning(campaign_state& game, agent_spawn_hooks& spawn_hooks) {
  // game and spawn_hooks are captured by reference, so they must outlive this host or these hooks
  // must be replaced first.
  routines.spawn_agent = [&game, &spawn_hooks](mission& m, int troop, const frame& where) {
    // Only the frame and the troop are set; every other field of the request keeps its default.
    spawn_agent_request request;
    request.at = where;
    request.troop = troop;
    return spawn_agent(m, game, request, spawn_hooks);
  };
  routines.spawn_horse = [&spawn_hooks](mission& m, int item_kind, int modifier, const frame& where) {
    // A new horse, whole; a modifier of the table is set with the amount
    // made full for it, any other leaves it plain.
    item horse = fresh_item(item_kind);
    horse.change_modifier(modifier);
    return spawn_horse(m, where, item_kind, -1, spawn_hooks, horse.word);
  };
}

int mission_script_host::agent_slot_count() const { return mission_.agents.count(); }

// A slot counts as in use only while it holds a live agent.
bool mission_script_host::agent_slot_in_use(int agent) const { return mission_.get_live_agent(agent) != nullptr; }

int mission_script_host::first_live_agent() const { return mission_.first_live_agent(); }

int mission_script_host::next_live_agent(int agent) const { return mission_.next_live_agent(agent); }

int mission_script_host::scene_prop_instance_count() const { return mission_.prop_instance_count(); }

// The pointer leads into the agent's record and holds only while that record stays live.
slot_vector* mission_script_host::agent_slots(int agent) {
  hm::agent* a = mission_.get_live_agent(agent);
  return a != nullptr ? &a->slots : nullptr;
}

int mission_script_host::agent_troop(int agent) const {
  const hm::agent* a = mission_.get_live_agent(agent);
  return a != nullptr ? a->troop : -1;
}

int mission_script_host::mission_value() const { return mission_.script_value; }

bool mission_script_host::event_object_position(int context, vec3& out) const {
  // In the agent contexts, an event on a lying item reports the prop instance that stands for the
  // item, not the agent.
  const bool lying_item =
      (context == context_agent_a || context == context_agent_b) && mission_.event_item_slot == event_slot_lying_item;
  if (is_prop_context(context) || lying_item) {
    const scene_prop_instance* p = mission_.get_scene_prop_instance(mission_.event_prop_instance);
    if (p == nullptr) return false;
    out = p->current_frame.origin;
    return true;
  }
  if (context == context_agent_a || context == context_agent_b) {
    const hm::agent* a = mission_.get_live_agent(mission_.event_agent);
    if (a == nullptr) return false;
    out = a->position();
    return true;
  }
  return false;
}

bool mission_script_host::ground_height_in_scene(float x, float y, float& out) const {
  // The same half-open test as in_scene_rectangle. A point on a maximum edge is outside, so the
  // result is false and out is left untouched.
  if (!(x >= mission_.scene_min_x && x < mission_.scene_max_x && y >= mission_.scene_min_y &&
        y < mission_.scene_max_y)) {
    return false;
  }
  // Asked from high above, the ground is the topmost face under the point.
  return mission_.services().ground_height(mission_, vec3(x, y, 100000.0f), out);
}

int mission_script_host::player_agent() const { return mission_.player_agent; }

int mission_script_host::agent_state(int agent) const {
  const hm::agent* a = mission_.get_live_agent(agent);
  // 0 is returned for a missing agent, the same as a state word of 0.
  return a != nullptr ? a->state : 0;
}

int mission_script_host::agent_team(int agent) const {
  const hm::agent* a = mission_.get_live_agent(agent);
  return a != nullptr ? a->team : -1;
}

int mission_script_host::team_member_count(int team) const {
  if (team < 0 || team >= team_count) return 0;
  int n = 0;
  // Only living agents that are not horses are counted; a team out of range counts 0.
  for_each_live_agent(mission_.agents, [&n, team](const hm::agent& a) {
    if (a.team == team && a.is_alive() && !a.is_horse()) ++n;
  });
  return n;
}

int mission_script_host::team_relation(int team_a, int team_b) const {
  // A relation of 0 is returned for any team index out of range, as for neutral teams read from
  // the table.
  if (team_a < 0 || team_a >= team_count || team_b < 0 || team_b >= team_count) return 0;
  return mission_.team_relation(team_a, team_b);
}

float mission_script_host::seconds_since_reference() const { return mission_.mission_timers[0].elapsed(); }

void mission_script_host::heal_agent(int agent) {
  // Hit points are raised or lowered to the stored maximum.
  if (hm::agent* a = mission_.get_live_agent(agent)) a->hit_points = a->max_hit_points;
}

// Outside a battle the template index is negative, and the queries that depend on it give up.
bool mission_script_host::has_mission() const { return mission_.template_index >= 0; }

void mission_script_host::clear_spawn_flags() { mission_.blocked_spawn_records.fill(0); }

void mission_script_host::count_spawn_group_agents(int slot, int count) {
  // The scene's entry slot was just given this count, so a record that takes
  // the scene's own troops counts the same; the next reinforcement check
  // brings them.
  hm::count_spawn_group_agents(mission_, slot, static_cast<std::uint32_t>(count), g_game_options.battle_size, count);
}

// --- statistics and the scene's fog ---

int mission_script_host::agent_horse_item(int agent) const {
  const hm::agent* a = mission_.get_live_agent(agent);
  // −1 is returned for an agent that has a troop as well as for a missing agent; only agents with
  // a negative troop report their horse item.
  return a != nullptr && a->troop < 0 ? a->horse_item : -1;
}

float mission_script_host::script_timer_seconds(int t) const {
  // An out-of-range timer reads 0 seconds; restarting one does nothing.
  if (t < 0 || t >= static_cast<int>(mission_.script_timers.size())) return 0.0f;
  return mission_.script_timers[static_cast<std::size_t>(t)].elapsed();
}

void mission_script_host::restart_script_timer(int t) {
  if (t >= 0 && t < static_cast<int>(mission_.script_timers.size())) mission_.script_timers[static_cast<std::size_t>(t)].reset();
}

int mission_script_host::strength_word() const { return mission_.strength; }

// The side strengths are plain counts of live agents: no side is scaled.
float mission_script_host::strength_factor(int) const { return 1.0f; }

int mission_script_host::player_side_word() const { return mission_.player_side; }

int mission_script_host::battle_flag_word() const { return mission_.battle_mode; }

void mission_script_host::set_fog(float distance, bool skybox_colour, std::uint32_t colour) {
  mission_.set_scripted_fog(distance, skybox_colour, colour);
}

// --- agents ---

namespace {

// Scripts only reach agents the validator accepted; a slot freed this frame
// fails that test, so these lookups never hand out a freed record.
}  // namespace

std::int32_t mission_script_host::agent_word(int agent, agent_field f) const {
  const hm::agent* a = mission_.get_live_agent(agent);
  // For a missing agent, mount and rider read −1 and every other field reads 0.
  if (a == nullptr) return f == agent_field::mount || f == agent_field::rider ? -1 : 0;
  switch (f) {
    case agent_field::kind: return a->kind;
    case agent_field::mount: return a->mount;
    case agent_field::rider: return a->rider;
    case agent_field::troop: return a->troop;
    case agent_field::troop_word: return a->troop_word;
    case agent_field::origin_word: return a->origin_word;
    case agent_field::read_word: return a->script_read_word;
    case agent_field::paired_word_0: return a->paired_words[0];
    case agent_field::paired_word_1: return a->paired_words[1];
    case agent_field::ai_mode: return a->ai.mode;
    case agent_field::script_value: return a->script_value;
    case agent_field::script_word_1: return a->script_words[0];
    case agent_field::script_word_2: return a->script_words[1];
    case agent_field::script_word_3: return a->script_words[2];
    case agent_field::order_class: return agent_mounted_state(*a);
    // The team is passed through agent_team_index rather than returned raw.
    case agent_field::team: return agent_team_index(a->team);
  }
  // Reached only by a field value outside the listed cases.
  return 0;
}

void mission_script_host::set_agent_word(int agent, agent_field f, std::int32_t value) {
  hm::agent* a = mission_.get_live_agent(agent);
  if (a == nullptr) return;
  switch (f) {
    // Only the three script words can be written; the fields of the agent's own logic are left as
    // they are.
    case agent_field::script_word_1: a->script_words[0] = value; break;
    case agent_field::script_word_2: a->script_words[1] = value; break;
    case agent_field::script_word_3: a->script_words[2] = value; break;
    default: break;  // the rest belong to the agent's own logic
  }
}

frame mission_script_host::agent_position_frame(int agent, bool entity_frame) const {
  const hm::agent* a = mission_.get_live_agent(agent);
  frame f = frame::identity();
  // A missing agent gives the identity frame at the origin.
  if (a == nullptr) return f;
  if (a->agent_entity != nullptr) {
    // With entity_frame set, the stored body frame is returned whole, origin included.
    if (entity_frame) return a->body_frame;
    // The look direction becomes the forward axis, and the frame is made
    // orthonormal about it.
    f.rot.f = a->input.direction_vec3();
    f.orthonormalize();
  }
  // An agent without an entity gets the identity rotation at its position.
  f.origin = a->position();
  return f;
}

void mission_script_host::move_agent(int agent, const vec3& p) {
  if (hm::agent* a = mission_.get_live_agent(agent)) {
    // The change is noted before the position moves, so the scan rows know the agent's place
    // changed.
    mission_.scan_rows.note_change();
    a->position() = p;
    // Set down on the ground there; the way-finding face under the agent is
    // looked up again now.
    mission_combat_random random(mission_.services());
    // The agent is set down on the ground at the new place before its navigation face is looked
    // up.
    place_on_ground(mission_, *a, random);
    // The search position is set to the new place, so the next search is measured from here.
    a->last_ground_search_position = a->position();
    mission_.services().update_ground_face(mission_, *a);
  }
}

float mission_script_host::agent_hit_points(int agent) const {
  const hm::agent* a = mission_.get_live_agent(agent);
  return a != nullptr ? a->hit_points : 0.0f;
}

float mission_script_host::agent_max_hit_points(int agent) const {
  const hm::agent* a = mission_.get_live_agent(agent);
  return a != nullptr ? a->max_hit_points : 0.0f;
}

void mission_script_host::set_agent_hit_points(int agent, float hp) {
  // Hit points are stored as given, with no clamp to the maximum.
  if (hm::agent* a = mission_.get_live_agent(agent)) a->hit_points = hp;
}

void mission_script_host::deliver_scripted_blow(int attacker, int victim) {
  hm::agent* from = mission_.get_live_agent(attacker);
  hm::agent* to = mission_.get_live_agent(victim);
  // The victim must be alive; the attacker only needs to be a live agent.
  if (from == nullptr || to == nullptr || to->state != agent_state_alive) return;
  blow b;
  create_blow(b);
  // The blow is silent.
  b.flags = blow_silent;
  b.attacker = attacker;
  b.hit_position = to->position();
  float damage = 0.0f;
  // The damage is the largest over both hands and both attack kinds. A sword held in one hand with
  // damages 30 and 25 and nothing in the other gives 30; an unarmed attacker gives 0.
  for (int hand = 0; hand < 2; ++hand) {
    const item held = get_wielded_item(*from, hand);
    if (held.get_kind() == nullptr) continue;
    for (int thrust = 0; thrust < 2; ++thrust) damage = std::max(damage, static_cast<float>(held.get_damage(thrust)));
  }
  // The weapon's best damage is what the victim's armour works on, as for a
  // blow struck in the fight: given as the damage after armour with no raw
  // damage, the armour pass would make every scripted blow harmless.
  b.raw_damage = damage;
  // The blow may fell the victim outside its own step.
  mission_.scan_rows.note_change();
  // Offered like any other blow: the victim's armour takes its share and a
  // larger blow already pending is the one received.
  mission_combat_random random(mission_.services());
  // queue_blow decides whether this blow becomes the victim's pending blow. The hook then receives
  // whichever blow is pending.
  queue_blow(mission_, *to, b, random);
  if (routines.receive_blow != nullptr) routines.receive_blow(mission_, victim, to->pending_blow);
}

int mission_script_host::wielded_item_kind(int agent, int hand) const {
  const hm::agent* a = mission_.get_live_agent(agent);
  return a != nullptr ? get_wielded_item(*a, hand).kind : -1;
}

int mission_script_host::remaining_ammo(int agent) const {
  const hm::agent* a = mission_.get_live_agent(agent);
  return a != nullptr ? get_ammunition(*a) : 0;
}

// The second argument is ignored; refill_ammo refills the agent as a whole.
void mission_script_host::refill_agent_ammo(int agent, int) {
  if (hm::agent* a = mission_.get_live_agent(agent)) refill_ammo(*a);
}

bool mission_script_host::agent_has_item(int agent, std::int64_t kind) const {
  const hm::agent* a = mission_.get_live_agent(agent);
  if (a == nullptr) return false;
  // True when any equipment slot holds the kind, compared as 64-bit.
  return std::any_of(a->equipment.begin(), a->equipment.end(),
                     [kind](const item& i) { return static_cast<std::int64_t>(i.kind) == kind; });
}

void mission_script_host::set_scripted_destination(int agent, const frame& f) {
  if (hm::agent* a = mission_.get_live_agent(agent)) {
    a->scripted_destination_frame = f;
    a->ai.scripted_position = f.origin;
    a->ai.scripted_destination = 1;
    // The order reaction delay is cleared at the same time as the destination is set.
    a->order_reaction_delay = 0.0f;
  }
}

frame mission_script_host::scripted_destination(int agent) const {
  const hm::agent* a = mission_.get_live_agent(agent);
  // A missing agent reads as the identity frame.
  return a != nullptr ? a->scripted_destination_frame : frame::identity();
}

void mission_script_host::clear_scripted_destination(int agent) {
  if (hm::agent* a = mission_.get_live_agent(agent)) a->ai.scripted_destination = 0;
}

void mission_script_host::set_speed_limit(int agent, float limit) {
  if (hm::agent* a = mission_.get_live_agent(agent)) a->speed_limit = limit;
}

void mission_script_host::set_agent_action(int agent, int action) {
  hm::agent* a = mission_.get_live_agent(agent);
  if (a == nullptr) return;
  // These flags go with every script-set action.
  constexpr std::uint32_t script_action_flags = 0x0500007Fu;
  if (routines.set_channel_action != nullptr) {
    // With the hook, the action goes on channel 0 at speed 1 and returns. Without it, only the
    // request and the speed are written below.
    routines.set_channel_action(mission_, agent, 0, action, script_action_flags, 1.0f);
    return;
  }
  a->channels[0].requested_action = action;
  a->channels[0].speed = 1.0f;
}

void mission_script_host::set_animation_progress(int agent, float progress) {
  if (hm::agent* a = mission_.get_live_agent(agent)) a->channels[0].progress = progress;
}

void mission_script_host::play_agent_voice(int agent, int sound) {
  // Does nothing without a live agent or a voice hook.
  if (mission_.get_live_agent(agent) != nullptr && routines.play_voice != nullptr) routines.play_voice(mission_, agent, sound);
}

void mission_script_host::set_agent_team(int agent, std::int64_t t) {
  hm::agent* a = mission_.get_live_agent(agent);
  if (a == nullptr) return;
  mission_.scan_rows.note_change();
  // A team index out of range leaves the team unchanged; the change is still noted and the leader
  // check still runs.
  if (t >= 0 && t < team_count) a->team = static_cast<std::int32_t>(t);
  team& own = mission_.team_of(a->team);
  // A team without a leader takes this agent as its leader.
  if (own.leader < 0) own.leader = agent;
}

// --- teams and orders ---

namespace {

// No bounds check: callers pass indices already checked or loop over team_group_count.
team_group& group_of(team& t, int g) { return t.groups[static_cast<std::size_t>(g)]; }

void save_selection(team& t) {
  for (team_group& g : t.groups) g.saved_selected = g.selected;
}
void restore_selection(team& t) {
  for (team_group& g : t.groups) g.selected = g.saved_selected;
}
void select(team& t, int group) {
  for (int g = 0; g < team_group_count; ++g) {
    // script_all_classes selects every group; any other value selects only the group with that
    // index, so a value that matches no group deselects them all.
    group_of(t, g).selected = group == script_all_classes || group == g ? 1 : 0;
  }
}
// Script ids are checked before they reach the host; the idle mission
// outside a battle answers out-of-range ones as an empty world does.
bool valid_team(int t) { return t >= 0 && t < team_count; }
// Accepts script_all_classes itself as well as the single groups below it.
bool valid_group(int group) { return group >= 0 && group <= script_all_classes; }

int first_selected(const team& t) {
  for (int g = 0; g < team_group_count; ++g)
    if (t.groups[static_cast<std::size_t>(g)].selected != 0) return g;
  // The lowest selected group, or −1 when none is selected.
  return -1;
}

// Movement words as order numbers: charge, hold, follow, stand ground.
std::int32_t movement_order_number(std::int32_t mode) {
  switch (mode) {
    case 0: return 2;
    case 1: return 0;
    case 2: return 1;
    case 3: return 11;
    // Any other mode reads as −1.
    default: return -1;
  }
}

}  // namespace

std::int32_t mission_script_host::class_order(int t, int group, order_field f) const {
  if (!valid_team(t) || !valid_group(group)) return -1;
  // Reading selects the class for a moment, as the player's order keys do, and
  // leaves the selection as it was.
  team copy = mission_.teams[static_cast<std::size_t>(t)];
  save_selection(copy);
  select(copy, group);
  // For script_all_classes this is group 0, so that group's orders answer for the team.
  const int g = first_selected(copy);
  if (g < 0) return -1;
  const team_group& c = copy.groups[static_cast<std::size_t>(g)];
  switch (f) {
    case order_field::movement: return movement_order_number(c.mode);
    // Stored values outside each field's range read as −1.
    case order_field::riding: return c.mount_order >= 0 && c.mount_order <= 2 ? c.mount_order : -1;
    case order_field::weapons: return c.blunt_only == 0 || c.blunt_only == 1 ? c.blunt_only : -1;
    case order_field::firing: return c.no_ranged == 0 || c.no_ranged == 1 ? c.no_ranged : -1;
  }
  return -1;
}

bool mission_script_host::class_selected(int t, int group) const {
  // script_all_classes is rejected here, because only a single group can be asked.
  if (!valid_team(t) || group < 0 || group >= team_group_count) return false;
  return mission_.teams[static_cast<std::size_t>(t)].groups[static_cast<std::size_t>(group)].selected != 0;
}

void mission_script_host::select_classes(int t, int group) {
  // This changes the team's real selection and leaves it changed. The group is not checked, so a
  // value that matches no group deselects every group.
  if (valid_team(t)) select(mission_.teams[static_cast<std::size_t>(t)], group);
}

bool mission_script_host::in_ground_area(float x, float y) const {
  return x >= mission_.ground_min_x && x < mission_.ground_max_x && y >= mission_.ground_min_y &&
         y < mission_.ground_max_y;
}

void mission_script_host::give_order(int t, int group, int order) {
  order_routines orders;
  orders.choose_weapon = routines.choose_weapon;
  // Order messages go to the current host's UI, and are dropped when there is none.
  orders.post_message = [](const std::string& text, std::uint32_t colour) {
    if (script_ui_host* ui = current_script_host().ui) ui->add_message_line(text, colour);
  };
  // Team and group are not checked here.
  show_order_message(mission_, t, group, order, orders);
}

void mission_script_host::set_hold_position(int t, int group, const vec3& p) {
  // A point outside the scene rectangle changes nothing.
  if (!valid_team(t) || !in_scene_rectangle(mission_, p)) return;
  team& tm = mission_.teams[static_cast<std::size_t>(t)];
  // The selection is saved, replaced for the groups asked for, and restored after, so the player's
  // own selection ends as it was.
  save_selection(tm);
  select(tm, group);
  for (team_group& g : tm.groups) {
    if (g.selected == 0) continue;
    g.follow_point = p;
    // The navigation face is −1 when the scene has no navigation mesh.
    g.follow_face = nav_face_at(mission_, p);
  }
  restore_selection(tm);
}

vec3 mission_script_host::hold_position(int t, int group) const {
  if (!valid_team(t)) return {};
  team copy = mission_.teams[static_cast<std::size_t>(t)];
  select(copy, group);
  const int g = first_selected(copy);
  // A zero vector is returned when no group is selected, for example for a group value that
  // matches none.
  return g < 0 ? vec3() : copy.groups[static_cast<std::size_t>(g)].follow_point;
}

int mission_script_host::team_leader(int t) const {
  return valid_team(t) ? mission_.teams[static_cast<std::size_t>(t)].leader : -1;
}

void mission_script_host::set_team_leader(int t, int agent) {
  if (valid_team(t)) mission_.teams[static_cast<std::size_t>(t)].leader = agent;
}

void mission_script_host::set_team_relation(int a, int b, int relation) {
  if (valid_team(a) && valid_team(b)) mission_.set_team_relation(a, b, relation);
}

bool mission_script_host::entry_point_frame(int entry, frame& out) const {
  // Entry points are read only inside a battle and within the entry point table.
  if (!has_mission() || entry < 0 || entry >= mission_entry_point_count) return false;
  out = mission_.entry_points[static_cast<std::size_t>(entry)].own_frame;
  return true;
}

void mission_script_host::scene_rectangle(vec3& low, vec3& high) const {
  low = vec3(mission_.scene_min_x, mission_.scene_min_y, 0.0f);
  high = vec3(mission_.scene_max_x, mission_.scene_max_y, 0.0f);
}

void mission_script_host::set_mission_word(int which, std::int32_t value) {
  // Only values 5 and 6 can be written; mode and sub-mode can only be read.
  if (which == mission_word_value_5) mission_.script_value_5 = value;
  if (which == mission_word_value_6) mission_.script_value_6 = value;
}

std::int32_t mission_script_host::mission_word(int which) const {
  switch (which) {
    case mission_word_mode: return mission_.mode;
    case mission_word_sub_mode: return mission_.sub_mode;
    case mission_word_value_5: return mission_.script_value_5;
    case mission_word_value_6: return mission_.script_value_6;
    default: return 0;
  }
}

void mission_script_host::start_countdown(float seconds) {
  // The end timer is set to minus the given time, and the end is requested. A countdown of 10 s
  // starts the timer at −10.
  mission_.end_timer.set_elapsed(-seconds);
  mission_.end_requested = 1;
}

int mission_script_host::last_live_agent_of_troop(int troop) const {
  return mission_.last_live_agent_of_troop(troop);
}

// --- scene-prop instances ---

namespace {

bool is_kind_in_use(const scene_prop_instance& p, int kind) {
  // An instance counts only while it is not removed, is an object, and has the given id.
  return p.removed == 0 && p.kind == prop_kind_object && p.id == kind;
}

}  // namespace

int mission_script_host::count_prop_instances(int kind) const {
  return static_cast<int>(std::count_if(mission_.scene_prop_instances.begin(), mission_.scene_prop_instances.end(),
                                        [kind](const scene_prop_instance& p) { return is_kind_in_use(p, kind); }));
}

int mission_script_host::nth_prop_instance(int kind, int n) const {
  for (int i = 0; i < mission_.prop_instance_count(); ++i) {
    // n counts down on each match. With matches at 2, 5 and 9 and n = 1, index 2 takes n to 0 and
    // index 5 returns. A negative n never reaches 0 and gives −1.
    if (is_kind_in_use(mission_.scene_prop_instances[static_cast<std::size_t>(i)], kind) && n-- == 0) return i;
  }
  return -1;
}

frame mission_script_host::prop_instance_frame(int instance, int which) const {
  if (instance < 0 || instance >= mission_.prop_instance_count()) return frame::identity();
  const scene_prop_instance& p = mission_.scene_prop_instances[static_cast<std::size_t>(instance)];
  if (which == 0) return p.current_frame;
  if (which == 1) return p.placed_frame;
  // Any value other than 0 or 1 gives the scale as a diagonal frame: identity with x, y and z
  // scale on the s, f and u axes.
  frame f = frame::identity();
  f.rot.s.x = p.scale.x;
  f.rot.f.y = p.scale.y;
  f.rot.u.z = p.scale.z;
  return f;
}

void mission_script_host::set_prop_instance_frame(int instance, const frame& f) {
  scene_prop_instance* p = mission_.get_scene_prop_instance(instance);
  if (p == nullptr) return;
  p->current_frame = f;
  // The entity is placed again, so it follows the new frame.
  p->place_entity();
}

void mission_script_host::start_prop_move(int instance, const frame& target, float seconds) {
  if (scene_prop_instance* p = mission_.get_scene_prop_instance(instance)) p->start_move(target, seconds);
}

// Both kinds must exist in the kind table; otherwise nothing changes.
void mission_script_host::replace_prop_kind(int from, int to) {
  if (from < 0 || to < 0 || from >= static_cast<int>(g_scene_prop_kinds.size()) ||
      to >= static_cast<int>(g_scene_prop_kinds.size())) {
    return;
  }
  const ruv_string& from_name = g_scene_prop_kinds[static_cast<std::size_t>(from)].id;
  const ruv_string& to_name = g_scene_prop_kinds[static_cast<std::size_t>(to)].id;
  for (scene_prop_instance& p : mission_.scene_prop_instances) {
    // Instances are matched by the old kind's name rather than by id, and are given both the new
    // id and the new name.
    if (p.removed != 0 || p.kind != prop_kind_object || !(p.name == from_name)) continue;
    p.id = to;
    p.name = to_name;
  }
}

// --- lights and spawning ---

void mission_script_host::add_scene_light(const vec3& position, const vec3& colour, float flicker, float interval) {
  // Does nothing when there is no scene.
  if (!mission_.scene) return;
  light& l = mission_.scene->create_light();
  l.type = light_type_point;
  l.colour = color{colour.x, colour.y, colour.z, 1.0f};
  l.position = position;
  l.flicker_amount = flicker;
  l.flicker_cell = interval;
  // The strength is worked out from the colour before the nearby props are relit with it.
  l.compute_strength_from_color();
  // A fire lit by a prop's trigger comes after the props took their light.
  relight_props_near(mission_, l.position, l.strength);
}

namespace {

// Which of the two reinforcement announcements a spawn record's flags make,
// for the mission's two side words: 1, 2, or 0 for none.
int reinforcement_byte(std::uint32_t flags, int side, int second_side) {
  const bool f64 = (flags & 64u) != 0;
  const bool f128 = (flags & 128u) != 0;
  // Flag 1 is tested before flag 2, and a record with neither 64 nor 128 gives 1. With flags 64
  // and side 1, the flag 1, flag 2 and no-side tests fail, the side 0 test fails, and the side 1
  // test gives 2.
  if (flags & 1u) return 2;
  if (flags & 2u) return 1;
  if (!f64 && !f128) return 1;
  if (f64 && side == 0) return 1;
  if (f128 && side == 1) return 1;
  if (f64 && side == 1) return 2;
  if (f128 && side == 0) return 2;
  if (f64 && second_side == 1) return 1;
  if (f128 && second_side == 0) return 1;
  if (f64 && second_side == 0) return 2;
  if (f128 && second_side == 1) return 2;
  return 0;
}

}  // namespace

void mission_script_host::add_reinforcements(int record, int count) {
  const mission_template* t = mission_.template_index >= 0 &&
                                      mission_.template_index < static_cast<int>(g_mission_templates.size())
                                  ? &g_mission_templates[static_cast<std::size_t>(mission_.template_index)]
                                  : nullptr;
  // A template or record out of range is reported on the UI and nothing happens.
  if (t == nullptr || record < 0 || record >= t->spawn_record_count()) {
    current_script_host().ui->add_message_line("Invalid entry no for add_reinforcements", 0xFFFFFFFFu);
    return;
  }
  const spawn_record& r = t->spawn_records[static_cast<std::size_t>(record)];
  // The entry point index is held to 0–63.
  entry_point& e = mission_.entry_points[static_cast<std::size_t>(std::clamp(r.entry_point, 0, 63))];
  // The entry's spawn position and two further words are reset before the group comes.
  e.reset_spawn_position();
  e.further_words[0] = 0;
  e.further_words[1] = 0;
  // The friendly side's records (flag 2) give the first announcement, the
  // enemy side's (flag 1) the second: the first is the reinforcements', the
  // second the new enemies'. It is set before the group comes, which the
  // hook brings at once, so that the newcomers are the ones announced.
  const int which = reinforcement_byte(static_cast<std::uint32_t>(r.spawn_flags), mission_.player_side,
                                       mission_.side_value);
  if (which == 1) mission_.announce_reinforcements = 1;
  if (which == 2) mission_.announce_new_enemies = 1;
  // Only the announcement flags are set here; they are never cleared here.
  if (routines.spawn_group != nullptr) routines.spawn_group(mission_, record, count);
}

int mission_script_host::spawn_agent_at(int troop, const frame& where) {
  // Without a spawn hook, −1 is returned.
  return routines.spawn_agent != nullptr ? routines.spawn_agent(mission_, troop, where) : -1;
}

int mission_script_host::spawn_horse_at(int item_kind, int modifier, const frame& where) {
  return routines.spawn_horse != nullptr ? routines.spawn_horse(mission_, item_kind, modifier, where) : -1;
}

// --- particle systems and spawned items ---

namespace {

// The trigger object's strategic entity (a scene-prop instance's); null for
// an agent's item, whose systems go to a bone.
strategic_entity* trigger_prop_entity(mission& m, int context) {
  const bool lying_item =
      (context == context_agent_a || context == context_agent_b) && m.event_item_slot == event_slot_lying_item;
  if (!is_prop_context(context) && !lying_item) return nullptr;
  scene_prop_instance* p = m.get_scene_prop_instance(m.event_prop_instance);
  // A prop whose entity is not a strategic entity reads as null.
  return p != nullptr ? dynamic_cast<strategic_entity*>(p->entity) : nullptr;
}

// The entity of the agent whose item's triggers run (-50, -51) and the bone
// that item's mesh hangs from (-1 when it has none of its own: the entity
// then carries what the triggers add).
skeleton_entity* trigger_item_entity(mission& m, int context, int& bone) {
  bone = -1;
  if (context != context_agent_a && context != context_agent_b) return nullptr;
  agent* a = m.get_live_agent(m.event_agent);
  if (a == nullptr || a->agent_entity == nullptr) return nullptr;
  const int slot = m.event_item_slot;
  // The bone is looked up only for a slot in range on an entity with an animated skeleton;
  // otherwise it stays −1.
  if (slot >= 0 && slot < equipment_slot::count && a->agent_entity->animated_skeleton)
    bone = a->item_bones[static_cast<std::size_t>(slot)];
  return a->agent_entity;
}

}  // namespace

void mission_script_host::add_trigger_particle_system(int context, int kind, const vec3& local) {
  strategic_entity* prop = trigger_prop_entity(mission_, context);
  int bone = -1;
  // The prop wins. Only when no prop applies is the agent's item entity tried.
  skeleton_entity* wearer = prop == nullptr ? trigger_item_entity(mission_, context, bone) : nullptr;
  if (prop == nullptr && wearer == nullptr) return;
  const module_particle_systems table(g_particle_systems);
  auto instance = create_particle_system_instance(table, kind, local, clock_mission);
  // An instance that could not be created adds nothing.
  if (!instance) return;
  if (prop != nullptr) {
    prop->add_particle_system(std::move(instance));
  } else if (bone >= 0) {
    wearer->animated_skeleton->add_particle_system_to_bone(bone, std::move(instance));
  } else {
    wearer->add_particle_system(std::move(instance));
  }
}

void mission_script_host::add_trigger_light(int context, const vec3& local, const vec3& colour, float flicker,
                                            float interval) {
  int bone = -1;
  skeleton_entity* wearer = trigger_item_entity(mission_, context, bone);
  // A light needs a bone on an animated skeleton; without one, nothing is added.
  if (wearer == nullptr || bone < 0 || !wearer->animated_skeleton) return;
  auto l = std::make_unique<mesh_light>();
  l->type = mesh_light::point;
  l->diffuse = color{colour.x, colour.y, colour.z, 1.0f};
  l->local_position = local;
  // The radius is ten times the colour sum: colour (1, 0.8, 0.5) gives 23.
  l->radius = (colour.x + colour.y + colour.z) * 10.0f;
  l->flicker_amount = flicker;
  l->flicker_cell = interval;
  // Each torch flickers in its own time, as every new light does.
  l->flicker_phase = draw_flicker_phase();
  wearer->animated_skeleton->set_light_of_bone(bone, std::move(l));
}

void mission_script_host::restart_trigger_particle_system(int context, int kind, int emissions) {
  particle_system_instance* found = nullptr;
  if (strategic_entity* prop = trigger_prop_entity(mission_, context)) {
    // A prop with two systems of one kind restarts the one it was given first.
    const int i = find_first_particle_system(prop->particle_instances, kind);
    if (i >= 0) found = prop->particle_instances[static_cast<std::size_t>(i)].get();
  } else {
    int bone = -1;
    if (skeleton_entity* wearer = trigger_item_entity(mission_, context, bone)) {
      if (bone >= 0) {
        const bone_attachment& b = std::as_const(*wearer->animated_skeleton).attachment(bone);
        const int i = b.find_particle_system(kind);
        // On a bone, the system is searched in the attachment's first mesh only.
        if (i >= 0) found = b.meshes[0]->particle_systems[static_cast<std::size_t>(i)].get();
      } else {
        const int i = find_first_particle_system(wearer->particle_instances, kind);
        if (i >= 0) found = wearer->particle_instances[static_cast<std::size_t>(i)].get();
      }
    }
  }
  // Nothing happens when no system of the kind is found.
  if (found != nullptr) found->restart(emissions);
}

void mission_script_host::add_mission_particle_system(int kind, const frame& where, int value) {
  // Does nothing when there is no scene; the start frame comes from particle_start_frame.
  if (mission_.scene)
    start_scene_particle_system(*mission_.scene, kind, particle_start_frame(mission_, kind, where), value);
}

int mission_script_host::spawn_item_at(int kind_id, int modifier, const frame& where) {
  // Outside a battle nothing can lie anywhere.
  if (!has_mission()) return -1;
  item it{kind_id, 0};
  // A negative modifier leaves the item without one.
  if (modifier >= 0) it.set_modifier(modifier);
  // Its full amount under its modifier: nothing used, and whatever has hit
  // points at full health.
  replenish_item(it, 0);
  return mission_.spawn_prop_at_position(it, where);
}

script_camera* mission_script_host::scripted_camera() {
  // Null outside a battle.
  return has_mission() ? &mission_.scripted_camera : nullptr;
}

mission_script_scope::mission_script_scope(mission& m) : host_(m) {
  script_host h = current_script_host();
  // The previous mission host is kept so it can be put back when the scope ends.
  previous_ = h.mission;
  h.mission = &host_;
  set_script_host(h);
}

mission_script_scope::~mission_script_scope() {
  // The previous host is restored only if this host is still current. Nested scopes must end in
  // reverse order for each to restore the host before it.
  if (current_script_host().mission != &host_) return;
  script_host h = current_script_host();
  h.mission = previous_;
  set_script_host(h);
}

}  // namespace hm
