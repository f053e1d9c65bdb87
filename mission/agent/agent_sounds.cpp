/*
 * Routes an agent's sounds through a replaceable sink whose default plays them with the engine's
 * sound manager. Each play method packs the agent and the mission into flat views (sound_view,
 * mission_view), and the engine's agent sound functions read only those views. The sink pointer
 * starts at a file-local default object, and set_agent_sound_sink restores that default when given
 * null, so agent_sounds never hands out null. Playing a voice copies the agent's voice channel,
 * timer and duration into a local state and writes them back afterwards, so the engine call can
 * read and update the voice the agent is saying.
 */
#include "mission/agent/agent_sounds.h"

#include <cstring>

#include "engine/audio/sound_manager.h"
#include "engine/audio/sound_manager_agent.h"
#include "engine/core/random.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "module/loading/game.h"
#include "module/media/skin.h"
#include "module/troops/troop.h"

namespace hm {

namespace {

// Any kind other than human counts as a horse here. The voice pointer is null except when a voice
// is played. The troop type is the troop's skin bits, or 0 when no game is loaded or the troop is
// unknown.
agent_sound_view sound_view(const agent& a, agent_voice_state* voice) {
  agent_sound_view v;
  v.is_horse = a.kind != agent_kind_human;
  v.movement_state = a.gait_state;
  v.height = a.position().z;
  v.has_body = a.agent_entity != nullptr;
  v.body_origin = a.position();
  v.rides_horse = a.mount >= 0;
  v.agent_id = a.index;
  v.troop = a.troop;
  // The face's seed is the one seed an agent keeps from its spawn on, so its
  // voice keeps one pitch.
  v.seed = static_cast<std::uint32_t>(a.face_seed);
  const troop* t = g_game != nullptr ? g_game->find_troop(a.troop) : nullptr;
  v.troop_type = t != nullptr ? static_cast<std::int32_t>(t->flags & troop_flag::skin_mask) : 0;
  v.voice = voice;
  return v;
}

// Scene flags keep the view's default when no game is loaded or the scene index lies outside the
// game's scenes.
mission_sound_view mission_view(const mission& m) {
  mission_sound_view v;
  v.suppress_sounds = m.contact_sounds_suppressed != 0;
  v.water_level = m.water_level;
  v.player_agent_id = m.player_agent;
  // A scene with wooden floors (bit 0 of its flags) sounds its men's steps on wood.
  if (g_game != nullptr && m.scene_index >= 0 && m.scene_index < g_game->scene_count()) {
    v.scene_flags = g_game->scenes[static_cast<std::size_t>(m.scene_index)]->flags;
  }
  return v;
}

// The sink starts at this default, whose methods are the ones defined below. Only a pointer to a
// replacement is kept, so a replacement must outlive its use.
agent_sound_sink g_default_sink;
agent_sound_sink* g_sink = &g_default_sink;

}  // namespace

agent_sound_sink::~agent_sound_sink() = default;

void agent_sound_sink::play_slot(mission& m, const agent& a, int slot, float variation) {
  // The scope object is built before the slot check, so even an early return runs under it. A slot
  // of -1, which engine_sound_slot gives for an unknown name, plays nothing.
  const sound_random_scope kept;
  if (slot < 0) return;
  if (variation > 0.0f) {
    play_agent_sound_with_variation(sound_view(a, nullptr), mission_view(m), slot, variation);
  } else {
    g_sound_manager.play_sound_in_slot(slot, 0, a.position(), 1.0f);
  }
}

void agent_sound_sink::play_voice(mission& m, agent& a, int kind) {
  const troop* t = g_game != nullptr ? g_game->find_troop(a.troop) : nullptr;
  // An unknown troop, or a kind outside 0..skin_voice_count-1, plays nothing.
  if (t == nullptr || kind < 0 || kind >= skin_voice_count) return;
  const int skin_index = static_cast<int>(t->flags & troop_flag::skin_mask);
  if (skin_index >= g_skins.count()) return;
  const int sound = g_skins.skins[static_cast<std::size_t>(skin_index)].voices[kind];
  // -1 in the skin's voice table means the skin has no voice of this kind.
  if (sound == -1) return;
  play_voice_sound(m, a, sound);
}

void agent_sound_sink::play_voice_sound(mission& m, agent& a, int sound) {
  const sound_random_scope kept;
  agent_voice_state voice;
  voice.channel = a.voice_channel;
  voice.voice_timer = a.voice_timer;
  voice.duration = a.voice_duration;
  play_agent_voice(sound_view(a, &voice), mission_view(m), sound);
  a.voice_channel = voice.channel;
  a.voice_timer = voice.voice_timer;
  a.voice_duration = voice.duration;
}

void agent_sound_sink::play_contact(mission& m, const agent& a, int kind) {
  const sound_random_scope kept;
  play_agent_contact_sound(sound_view(a, nullptr), mission_view(m), kind);
}

// The mission is not read. Unlike play_slot, an agent without a scene entity plays nothing here.
void agent_sound_sink::play_slot_at_pitch(mission&, const agent& a, int slot, float pitch) {
  const sound_random_scope kept;
  if (slot < 0 || a.agent_entity == nullptr) return;
  g_sound_manager.play_sound_in_slot(slot, 0, a.position(), pitch);
}

void agent_sound_sink::play_movement(mission&, const agent& a, float depth, float speed) {
  const sound_random_scope kept;
  // The splash's pitch follows how fast the agent wades, whatever the depth.
  (void)depth;
  play_agent_splash(sound_view(a, nullptr), speed);
}

agent_sound_sink& agent_sounds() { return *g_sink; }

void set_agent_sound_sink(agent_sound_sink* sink) { g_sink = sink != nullptr ? sink : &g_default_sink; }

// A linear search over the engine's slot names with exact, case-sensitive comparison; the first
// match wins.
int engine_sound_slot(const char* name) {
  for (int i = 0; i < sound_slot_count; ++i) {
    if (std::strcmp(sound_slot_names[i], name) == 0) return i;
  }
  return -1;
}

}  // namespace hm
