// The sounds an agent's steps make, played through the game's own sink onto a
// recording audio backend.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/audio/sound_manager.h"
#include "engine/core/random.h"
#include "engine/core/timer.h"
#include "engine/settings/game_options.h"
#include "engine/settings/ruv_config.h"
#include "mission/agent/agent_sounds.h"
#include "mission/records/mission.h"
#include "mission/records/mission_services.h"
#include "mission/support/animated_agents.h"
#include "module/loading/game.h"
#include "platform/audio/audio.h"
#include "support/audio_calls.h"

namespace hm {
namespace {

class AgentStepSounds : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_clocks();
    saved_config_ = g_ruv_config;
    saved_options_ = g_game_options;
    g_ruv_config.disable_sound = 0;
    g_game_options.sound_volume = 1.0f;
    platform::set_audio_output(&audio);
    g_sound_manager.clear();
    // Grass, wood and water each play a sample of their own, so the sample
    // played tells which of them was chosen.
    for (int slot : {sound_slot::footstep_grass, sound_slot::footstep_wood, sound_slot::footstep_water}) {
      sound_sample s;
      s.handle = audio.add_sample(22050, 22050);
      s.default_frequency = 22050;
      s.length = 22050;
      g_sound_manager.samples.push_back(s);
      sound_record r;
      r.name = sound_slot_names[slot];
      r.variant_count = 1;
      r.sample_indices[0] = g_sound_manager.samples.size() - 1;
      g_sound_manager.sounds.push_back(r);
      g_sound_manager.slot_sound_ids[slot] = g_sound_manager.sound_count() - 1;
      sample_of_slot[slot] = std::to_string(s.handle);
    }
    g_game = std::make_unique<game>();
    for (std::uint32_t flags : {0x100u, 0x1u}) {
      g_game->scenes.push_back(std::make_unique<scene>());
      g_game->scenes.back()->flags = flags;
    }
    g_game->troops.resize(1);  // skin 0: a voice of its own pitch
    m.water_level = 0.0f;
  }
  void TearDown() override {
    g_game.reset();
    g_sound_manager.clear();
    platform::set_audio_output(nullptr);
    g_ruv_config = saved_config_;
    g_game_options = saved_options_;
  }

  // The sample of the step the agent makes in scene `scene_index`, "" for none.
  std::string step_in(int scene_index, float height) {
    m.scene_index = scene_index;
    agent& a = fixture.add_agent(m, agent_kind_human);
    a.position() = vec3(3.0f, 4.0f, height);
    audio.calls.clear();
    agent_sounds().play_contact(m, a, 0);
    const auto played = test::audio_calls_of(audio, platform::audio_call_kind::play_sample);
    return played.empty() ? std::string() : played.back().path;
  }

  platform::null_audio audio;
  ruv_config saved_config_;
  game_options saved_options_;
  std::map<int, std::string> sample_of_slot;
  mission m;
  animated_agents fixture;
};

TEST_F(AgentStepSounds, AMansStepsSoundOnTheFloorOfTheScene) {
  EXPECT_EQ(step_in(0, 1.0f), sample_of_slot[sound_slot::footstep_grass]);  // generated ground
  EXPECT_EQ(step_in(1, 1.0f), sample_of_slot[sound_slot::footstep_wood]);   // wooden floors
  EXPECT_EQ(step_in(1, -0.5f), sample_of_slot[sound_slot::footstep_water]);
  EXPECT_EQ(step_in(-1, 1.0f), sample_of_slot[sound_slot::footstep_grass]);  // no scene record
}

// While the mission silences contact sounds a man's steps make none, on any
// floor; the splash of his wading is not a contact sound and is still heard.
TEST_F(AgentStepSounds, ASilencedMissionPlaysNoStepButStillTheSplash) {
  m.contact_sounds_suppressed = 1;
  EXPECT_EQ(step_in(0, 1.0f), "");
  EXPECT_EQ(step_in(1, 1.0f), "");
  EXPECT_EQ(step_in(1, -0.5f), "");
  const agent& a = fixture.add_agent(m, agent_kind_human);
  audio.calls.clear();
  agent_sounds().play_movement(m, a, 0.5f, 1.0f);
  EXPECT_EQ(test::audio_calls_of(audio, platform::audio_call_kind::play_sample).size(), 1u);
  m.contact_sounds_suppressed = 0;
  EXPECT_EQ(step_in(0, 1.0f), sample_of_slot[sound_slot::footstep_grass]);
}

// An agent's voice pitch comes from its face's seed, its id and its troop:
// h = ((seed x 148653 + (id + 29) x 5373 + troop x 30447) mod 6977) x 1311 mod 871,
// v = (h x 0.0011481056 - 0.5) x 0.3. Agent 0 of troop 0 with seed 0 gives
// h = 437 and v = 0.00052, too small to move the pitch; with seed 7, h = 573,
// v = 0.04736 and the sample's 22050 Hz become 22050 x 1.04736 = 23094 Hz.
TEST_F(AgentStepSounds, AVoiceIsPitchedByTheAgentsFaceSeed) {
  agent& a = fixture.add_agent(m, agent_kind_human);
  ASSERT_EQ(a.index, 0);
  a.troop = 0;
  const int voice = g_sound_manager.slot_sound_ids[sound_slot::footstep_grass];
  const auto frequencies = [&](std::int32_t face_seed) {
    a.face_seed = face_seed;
    audio.calls.clear();
    agent_sounds().play_voice_sound(m, a, voice);
    return test::audio_calls_of(audio, platform::audio_call_kind::set_frequency);
  };
  EXPECT_TRUE(frequencies(0).empty());
  const auto seven = frequencies(7);
  ASSERT_EQ(seven.size(), 1u);
  EXPECT_NEAR(seven[0].value, 23094, 1);
}

// A man wading splashes the water's sound at a pitch set by his speed:
// base = (1.2 - s) x 0.3 within 0..0.5, factor = base + 0.95 + (R mod 15817)
// x 6.3223115e-6, R the sounds' own next draw. Standing still gives 0.36 +
// 0.95 = 1.31 (plus the spread); from 1.2 on the base is 0, so a run splashes
// at 0.95 whatever the depth.
TEST_F(AgentStepSounds, AWadingMansSplashIsPitchedByHisSpeed) {
  agent& a = fixture.add_agent(m, agent_kind_human);
  a.position() = vec3(3.0f, 4.0f, -0.5f);
  const std::uint32_t state = 12345u;
  random_stream sounds{state};
  const float spread = static_cast<float>(sounds.next() % 15817) * 6.3223115e-6f;
  struct splash_case {
    float depth, speed, base;
  };
  for (const splash_case c : {splash_case{0.5f, 0.0f, 0.36f}, splash_case{0.5f, 0.7f, 0.15f},
                              splash_case{0.5f, 2.0f, 0.0f}, splash_case{3.0f, 2.0f, 0.0f}}) {
    SCOPED_TRACE(c.speed);
    seed_sound_random(state);
    audio.calls.clear();
    agent_sounds().play_movement(m, a, c.depth, c.speed);
    const auto played = test::audio_calls_of(audio, platform::audio_call_kind::play_sample);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].path, sample_of_slot[sound_slot::footstep_water]);
    const auto frequencies = test::audio_calls_of(audio, platform::audio_call_kind::set_frequency);
    ASSERT_EQ(frequencies.size(), 1u);
    EXPECT_NEAR(frequencies[0].value, 22050.0f * (c.base + 0.95f + spread), 1.0f);
  }
}

// Sounds choose their variant and pitch with the engine's generator and then
// hand its sequence back: whatever a mission plays, through the agents' sink
// or the mission's own sound service, the game's next draws are the ones it
// would have made in silence. Each call below draws (a pitch, or one of the
// three variants of the neigh) and is heard.
TEST_F(AgentStepSounds, EverySoundLeavesTheGamesRandomSequenceWhereItWas) {
  sound_record neigh;
  neigh.name = sound_slot_names[sound_slot::neigh];
  neigh.variant_count = 3;
  for (int k = 0; k < 3; ++k) neigh.sample_indices[k] = k;
  g_sound_manager.sounds.push_back(neigh);
  const int neigh_id = g_sound_manager.sound_count() - 1;
  g_sound_manager.slot_sound_ids[sound_slot::neigh] = neigh_id;
  agent& a = fixture.add_agent(m, agent_kind_human);
  a.position() = vec3(3.0f, 4.0f, 1.0f);

  struct call {
    const char* what;
    std::function<void()> play;
  };
  const call calls[] = {
      {"step", [&] { agent_sounds().play_contact(m, a, 0); }},
      {"pitched slot", [&] { agent_sounds().play_slot(m, a, sound_slot::footstep_grass, 0.1f); }},
      {"slot at a pitch", [&] { agent_sounds().play_slot_at_pitch(m, a, sound_slot::neigh, 0.9f); }},
      {"voice", [&] { agent_sounds().play_voice_sound(m, a, neigh_id); }},
      {"splash", [&] { agent_sounds().play_movement(m, a, 0.5f, 1.0f); }},
      {"mission sound", [&] { m.services().play_slot_sound(sound_slot::neigh, vec3(), 1.0f, 1.0f); }},
  };
  for (const call& c : calls) {
    SCOPED_TRACE(c.what);
    set_random_state(4242u);
    audio.calls.clear();
    c.play();
    EXPECT_EQ(test::audio_calls_of(audio, platform::audio_call_kind::play_sample).size(), 1u);
    EXPECT_EQ(random_state(), 4242u);
  }
}

// The sounds' draws go on from one sound to the next on a sequence of their
// own: two steps with no draw of the game's between them sound at two
// pitches, each 0.8 + (R mod 15817) x 2.5289246e-5 of the sample's 22050 Hz
// for the sounds' next two draws R, and the game's sequence stays where it
// was. Were each sound to take the game's next draw and hand it back, both
// would sound at one pitch.
TEST_F(AgentStepSounds, TwoStepsInARowSoundAtPitchesOfTheSoundsOwnSequence) {
  agent& a = fixture.add_agent(m, agent_kind_human);
  a.position() = vec3(3.0f, 4.0f, 1.0f);
  set_random_state(4242u);
  seed_sound_random(777u);
  random_stream sounds{777u};
  audio.calls.clear();
  agent_sounds().play_contact(m, a, 0);
  agent_sounds().play_contact(m, a, 1);
  const auto frequencies = test::audio_calls_of(audio, platform::audio_call_kind::set_frequency);
  ASSERT_EQ(frequencies.size(), 2u);
  for (const auto& f : frequencies) {
    const float factor = 0.8f + static_cast<float>(sounds.next() % 15817) * 2.5289246e-5f;
    EXPECT_NEAR(f.value, 22050.0f * factor, 1.0f);
  }
  EXPECT_NE(frequencies[0].value, frequencies[1].value);
  EXPECT_EQ(random_state(), 4242u);
}

}  // namespace
}  // namespace hm
