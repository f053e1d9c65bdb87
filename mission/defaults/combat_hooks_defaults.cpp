/*
 * Builds the default table of combat hooks and keeps one shared copy of it. Each slot of a
 * combat_hooks value is filled either with an engine function directly or with a small lambda that
 * adapts the hook's arguments to agent sounds, blood, ragdoll physics, AI, labels or the script
 * host. make_defaults builds the table, and a function-local static holds the one live copy.
 * g_combat_hooks hands out a reference to that copy, through which callers may swap single hooks.
 * reset_combat_hooks assigns a freshly built table into the same object, so references taken
 * earlier stay valid and see the defaults again.
 */
#include "mission/combat/combat_hooks.h"

#include "engine/settings/game_options.h"
#include "mission/agent/agent_label.h"
#include "mission/agent/agent_queries.h"
#include "mission/agent/agent_ragdoll.h"
#include "mission/agent/agent_sounds.h"
#include "mission/agent/particle_bursts.h"
#include "mission/ai/agent_reactions.h"
#include "mission/ai/ai_think.h"
#include "mission/anim/agent_actions.h"
#include "mission/anim/agent_skeleton_update.h"
#include "mission/control/locomotion.h"
#include "mission/control/wielding.h"
#include "mission/physics/physics_worlds.h"
#include "mission/physics/scene_surroundings.h"
#include "mission/records/agent.h"
#include "mission/records/combat_random.h"
#include "mission/records/mission.h"
#include "mission/records/mission_services.h"
#include "mission/weapons/aim_deviation.h"
#include "mission/weapons/blood_stains.h"
#include "mission/weapons/shield_missiles.h"
#include "mission/weapons/use_weapon.h"
#include "render/scene/scene_world.h"
#include "script/host/script_host.h"
#include "widgets/widget/ui_manager.h"

namespace hm {

namespace {

combat_hooks make_defaults() {
  combat_hooks h;
  h.set_channel_action = set_channel_action;
  h.play_sound = [](mission& m, agent& a, const std::string& sound, float variation) {
    agent_sounds().play_slot(m, a, engine_sound_slot(sound.c_str()), variation);
  };
  h.play_contact_sound = [](mission& m, agent& a, int kind) {
    agent_sounds().play_contact(m, a, kind);
  };
  h.hit_reaction_action = agent_choose_hit_reaction_action;
  h.play_voice = [](mission& m, agent& a, int voice) {
    agent_sounds().play_voice(m, a, voice);
  };
  h.stick_missile = [](mission&, agent& a, const blow& b) {
    // A blow without a striking missile leaves nothing to stick, so the hook does nothing.
    if (b.striking_missile != nullptr) stick_missile_in_body(a, *b.striking_missile, b);
  };
  h.add_blood_stain = [](mission& m, const vec3& at, float size) {
    add_blood_near_point(m, at, size, blood_stain_draw);
  };
  h.emit_blood = [](mission& m, agent& a, const blow& b, float count) {
    // The struck troop's two blood systems spray back against the blow, the
    // heavier the hit the faster.
    const frame where = frame_facing(b.hit_position, b.direction * -1.0f);
    // The particle count is truncated to an int, and the rate grows with it: a count of 20 gives
    // (20 + 10) * 0.1 = 3, while a count of 0 still gives 1.
    const float rate = (count + 10.0f) * 0.1f;
    for (const int system : blood_particle_systems(a.troop)) {
      burst_particles(m, system, where, static_cast<int>(count), rate);
    }
  };
  // The name over the agent, in the interface's font.
  h.update_label = [](mission&, agent& a, const agent_label& label) {
    // The option is an integer, so any non-zero value turns on the names of friendly troops.
    write_agent_label(a, label, g_ui_manager.default_font, g_game_options.show_names_of_friendly_troops != 0);
  };
  // Combat lines (damage, shields, kills) go to the game's message log.
  h.add_message = [](const std::string& text, std::uint32_t colour) {
    // Without a UI host the line is dropped silently.
    if (script_ui_host* ui = current_script_host().ui) ui->add_message_line(text, colour);
  };
  h.add_troop_experience = [](int troop, int amount) {
    // Outside a campaign there is no campaign host, and the experience is not recorded.
    if (script_campaign_host* campaign = current_script_host().campaign) campaign->add_troop_experience(troop, amount);
  };
  h.create_ragdoll = [](mission& m, agent& a) {
    scene_ragdoll_surroundings around(m.scene.get());
    // A negative index means no mount or linked agent, and a null pointer is passed on instead.
    const agent* mount = a.mount_at_death >= 0 ? m.get_agent(a.mount_at_death) : nullptr;
    const agent* linked = a.linked_agent >= 0 ? m.get_agent(a.linked_agent) : nullptr;
    // A body that comes to rest under the water makes no thud.
    a.ragdoll_body.fall_reference_height = m.water_level;
    const bool made = create_agent_ragdoll(physics_worlds, a, mount, linked, around);
    // The timer restarts only when a ragdoll was actually made. A failure leaves the timer alone
    // and returns false to the caller.
    if (made) a.ragdoll_timer.reset();
    return made;
  };
  h.ragdoll_moving = [](const agent& a) { return physics_worlds.is_ragdoll_awake(a.ragdoll_slot); };
  h.release_ragdoll = [](mission& m, agent& a) { stop_agent_ragdoll(physics_worlds, a, m); };
  h.update_rider_turn_angle = [](mission&, agent& a, float dt) { agent_update_rider_turn_angle(a, dt); };
  h.ai_think = [](mission& m, agent& a) {
    agent_ai_think(m, a, m.frame_time);
    // The AI input is read only after thinking, so a.input carries this frame's decision.
    agent_get_ai_input(a, a.input);
  };
  // What the agent carries slows it: the weight follows every change of
  // equipment (picked up, dropped, spent ammunition, a broken shield).
  h.visual_update = [](mission& m, agent& a) {
    // Horses skip this step and keep whatever equipment_weight they already had.
    if (!a.is_horse()) a.equipment_weight = get_equipment_weight(a);
    place_agent_label(m, a);
  };
  h.update_aim_deviation = [](mission& m, agent& a, float) { update_aim_deviation(m, a); };
  h.update_actions = update_actions;
  h.use_weapon = [](mission& m, agent& a, float dt) {
    // A new random source is made on each call, drawing from the mission's services.
    mission_combat_random random(m.services());
    agent_use_weapon(m, a, dt, random);
  };
  h.update_skeleton = agent_skeleton_update;
  h.update_wielded_items = update_wielded_items;
  return h;
}

combat_hooks& storage() {
  // The static is initialised from make_defaults on the first call only. Later calls return the
  // same object, including any hooks a caller has replaced.
  static combat_hooks hooks = make_defaults();
  return hooks;
}

}  // namespace

combat_hooks& g_combat_hooks() { return storage(); }
// Assigning into the stored table throws away every hook that was overridden.
void reset_combat_hooks() { storage() = make_defaults(); }

}  // namespace hm
