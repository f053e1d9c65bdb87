// A battle of data/inputs/ replayed by the running game in this process: the
// player walks on foot for seconds on end, and his steps keep sounding through
// the game's own sound player as long as he walks, one at each key of his
// walk cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include "engine/audio/sound_manager.h"
#include "engine/settings/ruv_config.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "platform/audio/audio.h"
#include "shell/support/recorded_outcome.h"
#include "shell/support/sounds_heard.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class RecordedSteps : public test::recorded_outcome {};

bool is_walk_action(int action) { return (action >= 10 && action <= 16) || (action >= 33 && action <= 56); }

float ground_distance(const vec3& a, const vec3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// battle_walk_uphill.txt: off his horse, the player goes up the field for
// eight seconds (on the flat he soon runs, and a run is no walk), then turns
// and walks uphill for another six. The sample's walk cycle lasts 1.0 s at a
// speed of 1.5 m/s and is played at the walker's speed (its duration 1.0 x 1.5
// / v), so one cycle covers 1.5 m of ground whatever his pace; its two step
// keys (0.25 and 0.75 of the cycle) sound a step every 0.75 m he walks, and
// the cycle loops for as long as he walks. A cycle played once would stand at its end after 1.5 m and
// the rest of the walk would be silent.
TEST_F(RecordedSteps, AManWalkingOnHearsAStepEveryHalfCycleOfGroundThroughout) {
  auto* audio = dynamic_cast<platform::null_audio*>(&platform::audio_output());
  ASSERT_NE(audio, nullptr) << "the game plays on the silent output in tests";
  ASSERT_EQ(g_ruv_config.disable_sound, 0);
  // The step sounds' samples, by their output handles.
  std::set<int> step_samples;
  for (int slot : {sound_slot::footstep_grass, sound_slot::footstep_wood}) {
    const int id = g_sound_manager.slot_sound_ids[slot];
    ASSERT_GE(id, 0) << "the sample module has step sounds";
    const sound_record& record = g_sound_manager.sounds[static_cast<std::size_t>(id)];
    for (int v = 0; v < std::min(record.variant_count, max_sound_variants); ++v)
      step_samples.insert(g_sound_manager.samples[static_cast<std::size_t>(record.sample_indices[v])].handle);
  }

  // One stretch of steady walking: the ground covered frame by frame, and how
  // far into it each step was heard.
  struct stretch {
    float walked = 0.0f;
    std::vector<float> steps;
  };
  std::vector<stretch> walks;
  bool walking = false;
  vec3 before;
  const bool was_recording = audio->recording;
  audio->recording = true;
  audio->calls.clear();
  const bool played = replay("battle_walk_uphill.txt", [&] {
    std::vector<platform::audio_call> calls;
    calls.swap(audio->calls);
    if (g_window_manager.top_id() != window_id::mission_screen || current_mission == nullptr) return;
    const mission& m = *current_mission;
    const agent* player = m.get_live_agent(m.player_agent);
    if (player == nullptr || player->mount >= 0 || !is_walk_action(player->channels[0].action)) {
      walking = false;
      return;
    }
    const vec3 now = player->position();
    if (!walking) {
      walks.emplace_back();
      walking = true;
    } else {
      // The step is taken before the man moves in the frame, where the last
      // frame left him.
      for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].kind != platform::audio_call_kind::play_sample || step_samples.count(std::atoi(calls[i].path.c_str())) == 0)
          continue;
        for (std::size_t j = i + 1; j < calls.size() && calls[j].kind != platform::audio_call_kind::play_sample; ++j) {
          if (calls[j].handle != calls[i].handle || calls[j].kind != platform::audio_call_kind::set_position ||
              !calls[j].has_position)
            continue;
          const vec3 at(calls[j].position.x, calls[j].position.y, calls[j].position.z);
          if ((at - before).length() < 0.5f) walks.back().steps.push_back(walks.back().walked);
        }
      }
      walks.back().walked += ground_distance(now, before);
    }
    before = now;
  });
  audio->recording = was_recording;
  audio->calls.clear();
  ASSERT_TRUE(played);

  float walked = 0.0f;
  for (const stretch& w : walks) {
    if (w.walked < 3.0f) continue;
    SCOPED_TRACE(w.walked);
    walked += w.walked;
    // A walk starts from the phase the last cycle left: the keys it passes
    // as it starts sound at once, and the next may come in less than half a
    // cycle. From then on a step every half cycle of ground (a frame's
    // stride of slack), to the end of the walk.
    std::size_t first = 0;
    while (first < w.steps.size() && w.steps[first] < 0.05f) ++first;
    ASSERT_LT(first + 1, w.steps.size());
    EXPECT_LE(w.steps[first], 0.75f + 0.1f);
    for (std::size_t i = first + 1; i < w.steps.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(w.steps[i] - w.steps[i - 1], 0.75f, 0.1f);
    }
    EXPECT_LE(w.walked - w.steps.back(), 0.75f + 0.1f) << "the last stretch of the walk went unheard";
    EXPECT_GE(static_cast<float>(w.steps.size()), w.walked / 0.75f - 1.0f);
  }
  EXPECT_GT(walked, 8.0f) << "the player walked on foot for seconds on end";
}

// battle_fighting.txt: the player and the men around him run, walk and fight
// for a minute, and their steps sound at a pitch drawn anew for each step
// (0.8 + (R mod 15817) x 2.5289246e-5 of the sample's own rate, R a draw of
// the sounds' sequence). The sample's grass and wood steps share one sample,
// so one frequency is one pitch; of some hundreds of steps, two in a row at
// the very same of its some 8800 frequencies happen by chance about once in
// 8800. A step that took the game's next draw and handed it back would sound
// at the pitch of the step before it whenever the game drew nothing between
// them, as happens for several men's steps within one frame.
TEST_F(RecordedSteps, EveryStepOfTheBattleIsPitchedAnew) {
  auto* audio = dynamic_cast<platform::null_audio*>(&platform::audio_output());
  ASSERT_NE(audio, nullptr) << "the game plays on the silent output in tests";
  ASSERT_EQ(g_ruv_config.disable_sound, 0);
  std::set<int> step_samples = test::sample_handles_of(sound_slot_names[sound_slot::footstep_grass]);
  step_samples.merge(test::sample_handles_of(sound_slot_names[sound_slot::footstep_wood]));
  ASSERT_EQ(step_samples.size(), 1u) << "one sample, so that one frequency is one pitch";

  std::vector<int> frequencies;
  test::audio_recording heard;
  const bool played = replay("battle_fighting.txt", [&] {
    for (int f : test::frequencies_played(heard.take(), step_samples)) frequencies.push_back(f);
  });
  ASSERT_TRUE(played);

  ASSERT_GT(frequencies.size(), 200u) << "the battle's men take some hundreds of steps";
  int repeated = 0;
  for (std::size_t i = 1; i < frequencies.size(); ++i) repeated += frequencies[i] == frequencies[i - 1] ? 1 : 0;
  EXPECT_LE(repeated, 2) << "of " << frequencies.size() << " steps";
}

}  // namespace
