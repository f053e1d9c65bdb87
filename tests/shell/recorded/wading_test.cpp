// A battle of data/inputs/ replayed by the running game in this process: the
// player gets off his horse above the river of the field and walks into its
// water, and each step he takes there splashes through the game's own sound
// player, at a pitch set by how fast he wades.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <vector>

#include "engine/audio/sound_manager.h"
#include "engine/settings/ruv_config.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "platform/audio/audio.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class RecordedWading : public test::recorded_outcome {};

struct heard_splash {
  float factor = 0.0f;  // the frequency set, over the sample's own
  float speed = 0.0f;   // the wading man's speed when his step fell
  vec3 at;              // where the sound was placed
  vec3 man;             // where he stood
};

// battle_wading.txt: the player walks down the bank from about frame 1500 of
// the battle, stands in the river (its bed near -1.8, the water's surface at
// -0.3) from about 2300 and walks on from a standstill at 2400. A splash's
// factor is (1.2 - s) x 0.3 held to 0..0.5, + 0.95, + a spread below 0.1, for
// his speed s as his step falls: a man coming down at a run (s above 1.2)
// splashes between 0.95 and 1.05, one setting off from a standstill higher.
TEST_F(RecordedWading, AManWadingIntoTheRiverSplashesAtAPitchSetByHisSpeed) {
  auto* audio = dynamic_cast<platform::null_audio*>(&platform::audio_output());
  ASSERT_NE(audio, nullptr) << "the game plays on the silent output in tests";
  ASSERT_EQ(g_ruv_config.disable_sound, 0);
  const int water = g_sound_manager.slot_sound_ids[sound_slot::footstep_water];
  ASSERT_GE(water, 0) << "the sample module has a sound for wading";
  // The water sound's samples by their output handles, with their own rates.
  std::map<int, int> rate_of;
  const sound_record& record = g_sound_manager.sounds[static_cast<std::size_t>(water)];
  for (int v = 0; v < std::min(record.variant_count, max_sound_variants); ++v) {
    const sound_sample& s = g_sound_manager.samples[static_cast<std::size_t>(record.sample_indices[v])];
    ASSERT_GT(s.handle, 0);
    rate_of[s.handle] = s.default_frequency;
  }

  const bool was_recording = audio->recording;
  audio->recording = true;
  audio->calls.clear();
  std::vector<heard_splash> splashes;
  float speed_before = 0.0f;
  vec3 man_before;
  float lowest = 1e9f;
  bool afoot_in_water = false;
  bool got_off = false;
  const bool played = replay("battle_wading.txt", [&] {
    std::vector<platform::audio_call> calls;
    calls.swap(audio->calls);
    if (g_window_manager.top_id() != window_id::mission_screen || current_mission == nullptr) return;
    const mission& m = *current_mission;
    const agent* player = m.get_live_agent(m.player_agent);
    if (player == nullptr) return;
    // The splashes of this frame: the water's samples started, with the
    // frequency and place each was given.
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].kind != platform::audio_call_kind::play_sample || calls[i].handle < 0) continue;
      const auto rate = rate_of.find(std::atoi(calls[i].path.c_str()));
      if (rate == rate_of.end()) continue;
      heard_splash s;
      s.factor = 1.0f;
      for (std::size_t j = i + 1; j < calls.size() && calls[j].kind != platform::audio_call_kind::play_sample; ++j) {
        if (calls[j].handle != calls[i].handle) continue;
        if (calls[j].kind == platform::audio_call_kind::set_frequency)
          s.factor = static_cast<float>(calls[j].value) / static_cast<float>(rate->second);
        if (calls[j].kind == platform::audio_call_kind::set_position && calls[j].has_position)
          s.at = vec3(calls[j].position.x, calls[j].position.y, calls[j].position.z);
      }
      // The step is taken before the man moves in the frame: his speed and
      // place are those the last frame left.
      s.speed = speed_before;
      s.man = man_before;
      // The water's sound also plays for a horse's hoof in the river
      // elsewhere, and the module gives his steps on dry ground the same
      // sample: what is heard at the man while he stands in the water is his
      // splash.
      if ((s.at - s.man).length() < 0.5f && s.man.z < m.water_level) splashes.push_back(s);
    }
    if (player->mount < 0) {
      lowest = std::min(lowest, player->position().z);
      got_off = true;
      afoot_in_water = afoot_in_water || player->position().z < m.water_level;
    }
    speed_before = std::sqrt(player->forward_speed * player->forward_speed + player->side_speed * player->side_speed);
    man_before = player->position();
  });
  audio->recording = was_recording;
  audio->calls.clear();
  ASSERT_TRUE(played);
  ASSERT_TRUE(got_off) << "the player got off his horse";
  EXPECT_TRUE(afoot_in_water);
  EXPECT_LT(lowest, -1.5f) << "he waded in up to his chest";

  // Two steps coming down into the water, and at least one setting off again.
  ASSERT_GE(splashes.size(), 3u);
  int slow = 0;
  for (const heard_splash& s : splashes) {
    SCOPED_TRACE(s.speed);
    const float base = std::clamp((1.2f - s.speed) * 0.3f, 0.0f, 0.5f);
    EXPECT_GE(s.factor, base + 0.95f - 1e-3f);
    EXPECT_LT(s.factor, base + 0.95f + 0.1f + 1e-3f);
    if (base > 0.05f) ++slow;
  }
  EXPECT_GE(slow, 1) << "a step from a standstill splashes higher";
}

}  // namespace
