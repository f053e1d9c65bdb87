/*
 * Turns key times inside animations into sounds and particle bursts. remember_channel_progress
 * must store each channel's progress, action and variant before the new progress is read;
 * play_action_keys then compares old and new progress with the playing sequence's key times to
 * find the keys passed in this frame. Channel 1 plays the two-step sounds of a few bow and
 * crossbow actions; channel 0 plays body falls and footsteps, whose footstep path picks contact or
 * wading sounds and dust, water or splash bursts. The setup functions choose and attach the
 * particle systems those bursts use.
 */
#include "mission/control/action_keys.h"

#include <cmath>

#include "mission/agent/agent_sounds.h"
#include "mission/agent/particle_bursts.h"
#include "mission/anim/agent_actions.h"
#include "mission/records/agent.h"
#include "mission/records/combat_random.h"
#include "mission/records/mission.h"
#include "engine/resource/particle_system.h"
#include "engine/settings/game_options.h"
#include "module/loading/scene_services.h"
#include "render/entity/entity.h"
#include "module/records/action_table.h"
#include "module/records/particle_system.h"

namespace hm {

namespace {

const action_sequence* playing_sequence(const action_record& record, const action_channel& ch) {
  // A variant outside the record's sequences gives no sequence, so no key can fire.
  if (ch.variant < 0 || ch.variant >= static_cast<int>(record.sequences.size())) return nullptr;
  return &record.sequences[static_cast<std::size_t>(ch.variant)];
}

// The keys of the channel's action that its progress passed in this frame, as
// a bit set (bit k: key k). `record` is the action's record.
unsigned passed_keys(const action_channel& ch, const action_record& record) {
  const action_sequence* s = playing_sequence(record, ch);
  if (s == nullptr) return 0u;
  const bool same = ch.previous_action == ch.action && ch.previous_variant == ch.variant;
  // A new action starts from its beginning, whatever the old one had reached.
  const float before = same ? ch.previous_progress : 0.0f;
  // Progress that fell back within the same action and variant means the looping sequence came
  // round in this frame.
  const bool wrapped = same && ch.progress < before;
  unsigned keys = 0u;
  for (int k = 0; k < action_key_count; ++k) {
    const float t = action_key_time(*s, k);
    // Keys without a time (-1) are skipped; a set bit k makes channel 0 pass k on as the contact
    // kind of a footstep.
    if (t >= 0.0f && action_key_passed(t, before, ch.progress, wrapped)) keys |= 1u << k;
  }
  return keys;
}

bool is_fall_action(int action) {
  return (action >= 282 && action <= 291) || action == 293 || (action >= 418 && action <= 420);
}

void play_channel_1_keys(mission& m, agent& a, combat_random& random) {
  const action_channel& ch = a.channels[1];
  const action_record* record = agent_action(a, ch.action);
  // Channel 1 plays keys only when the action's record carries the sound-keys flag.
  if (record == nullptr || (record->flags & action_flag_sound_keys) == 0) return;
  const unsigned keys = passed_keys(ch, *record);
  const char* first = nullptr;
  const char* second = nullptr;
  // Key 0 plays the first sound, key 1 the second; any other channel-1 action plays nothing even
  // with the flag.
  if (ch.action == 117 || ch.action == 119) {
    first = "snd_pull_arrow";
    second = "snd_pull_bow";
  } else if (ch.action == 123 || ch.action == 124) {
    first = "snd_reload_crossbow";
    second = "snd_reload_crossbow_continue";
  } else {
    return;
  }
  agent_sound_sink& sounds = agent_sounds();
  // The pitch is spread around 1 by random.unit(): a draw of 0.5 gives 1.0 for either sound, the
  // second one varying twice as widely.
  if ((keys & 1u) != 0) sounds.play_slot_at_pitch(m, a, engine_sound_slot(first), 0.9f + 0.2f * random.unit());
  if ((keys & 2u) != 0) sounds.play_slot_at_pitch(m, a, engine_sound_slot(second), 0.8f + 0.4f * random.unit());
}

void footstep(mission& m, agent& a, int key, float speed) {
  agent_sound_sink& sounds = agent_sounds();
  const float z = a.position().z;
  // Standing exactly at the water level counts as being in water.
  const bool in_water = z <= m.water_level;
  if (!in_water) {
    sounds.play_contact(m, a, key);
  } else if (!a.is_horse() || key >= 3) {
    sounds.play_movement(m, a, m.water_level - z, speed);
  }
  // No movement means no particles; the negated test also stops here for a NaN speed.
  if (!(speed > 0.0f)) return;
  if (a.is_horse()) {
    if (a.agent_entity == nullptr) return;
    if (!in_water) {
      // A horse on dry ground bursts its trail system: speed 4 gives 4 * 1.5 + 2 = 8 particles.
      burst_carried_system(m, *a.agent_entity, a.trail_system, static_cast<int>(speed * 1.5f) + 2, false);
      return;
    }
    // Speed 4 in water gives 4 * 10 + 20 = 60 particles in each of the horse's three water
    // systems.
    const int count = static_cast<int>(speed * 10.0f + 20.0f);
    for (const particle_system_instance* own : {a.water_system_0, a.water_system_1, a.water_system_2})
      burst_carried_system(m, *a.agent_entity, own, count, true);
    return;
  }
  if (!in_water) return;
  // A wading man at speed 2 bursts 2 * 3 + 5 = 11 particles in each splash system.
  const int count = static_cast<int>(speed * 3.0f + 5.0f);
  // The splash rises from the water's surface where the agent wades.
  const vec3 at(a.position().x, a.position().y, m.water_level);
  for (const std::int32_t system : a.splash_systems) burst_particles_at(m, system, at, count);
}

void play_channel_0_keys(mission& m, agent& a, combat_random& random) {
  const action_channel& ch = a.channels[0];
  const action_record* record = agent_action(a, ch.action);
  // A body in a ragdoll plays no channel-0 keys.
  if (record == nullptr || a.ragdoll != nullptr) return;
  const std::uint32_t flags = record->flags;
  if ((flags & (action_flag_footstep_keys | action_flag_sound_keys)) == 0) return;
  const unsigned keys = passed_keys(ch, *record);
  if (keys == 0u) return;
  const float speed = std::sqrt(a.forward_speed * a.forward_speed + a.side_speed * a.side_speed);
  for (int k = 0; k < action_key_count; ++k) {
    if ((keys & (1u << k)) == 0) continue;
    // The body-fall sound plays only on key 0 of a fall action with the sound-keys flag; footsteps
    // play for every passed key when the footstep flag is set.
    if ((flags & action_flag_sound_keys) != 0 && k == 0 && is_fall_action(ch.action)) {
      agent_sounds().play_slot_at_pitch(m, a, engine_sound_slot("snd_body_fall_small"), 0.8f + 0.4f * random.unit());
    }
    if ((flags & action_flag_footstep_keys) != 0) footstep(m, a, k, speed);
  }
}

}  // namespace

float action_key_time(const action_sequence& s, int key) {
  if (key < 0 || key >= action_key_count) return -1.0f;
  // Byte k of flags2 holds key k in hundredths: a byte of 25 gives 0.25; a key index outside 0..3
  // gives -1.
  const unsigned hundredths = (s.flags2 >> (8 * key)) & 0xFFu;
  if (hundredths == 0u || hundredths > 100u) return -1.0f;
  return static_cast<float>(hundredths) * 0.01f;
}

bool action_key_passed(float key, float before, float now, bool wrapped) {
  // Wrapped with before 0.9 and now 0.1: keys 0.95 and 0.05 pass, 0.5 does not.
  if (wrapped) return key > before || key <= now;
  return key > before && key <= now;
}

void remember_channel_progress(agent& a) {
  for (action_channel& ch : a.channels) {
    // Runs before the new progress is read; passed_keys compares against these values, and a
    // changed action or variant makes it count from 0.
    ch.previous_progress = ch.progress;
    ch.previous_action = ch.action;
    ch.previous_variant = ch.variant;
  }
}

void play_action_keys(mission& m, agent& a, combat_random& random) {
  const sound_random_scope kept;
  // Channel 1 runs first, so its random draws come before channel 0's.
  play_channel_1_keys(m, a, random);
  play_channel_0_keys(m, a, random);
}

void choose_agent_particle_systems(agent& a) {
  horse_particle_setup slots;
  set_horse_particle_slots(g_particle_systems, slots);
  // A horse gets -1 in every splash slot, since footstep bursts a horse's own water systems
  // instead.
  for (int i = 0; i < 3; ++i) a.splash_systems[static_cast<std::size_t>(i)] = a.is_horse() ? -1 : slots.water[i];
}

void attach_horse_particle_systems(agent& horse, skeleton_entity& e, horse_particle_setup setup) {
  set_horse_particle_slots(g_particle_systems, setup);
  // The game's particle option overrides whatever the caller's setup carried.
  setup.particles_enabled = g_game_options.particle_systems != 0;
  setup.agent_kind = horse.kind;
  const module_particle_systems table(g_particle_systems);
  // The returned systems are kept on the horse for footstep's dust and water bursts.
  const horse_particle_systems made = add_horse_particle_systems(table, setup, e);
  horse.trail_system = made.trail;
  horse.water_system_0 = made.water[0];
  horse.water_system_1 = made.water[1];
  horse.water_system_2 = made.water[2];
}

}  // namespace hm
