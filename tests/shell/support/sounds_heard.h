#pragma once
// Where the game's own sound player played a module sound, read from the
// calls the silent output of the tests records: each play of one of the
// sound's samples and the place its channel was then set to.
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string_view>
#include <vector>

#include "engine/audio/sound_manager.h"
#include "engine/core/math.h"
#include "platform/audio/audio.h"

namespace hm::test {

// The silent output's calls recorded while this lives (the tests' game plays
// on it), as they were before afterwards; null `audio` when the game plays on
// another output.
struct audio_recording {
  audio_recording() : audio(dynamic_cast<platform::null_audio*>(&platform::audio_output())) {
    if (audio == nullptr) return;
    was_recording = audio->recording;
    audio->recording = true;
    audio->calls.clear();
  }
  ~audio_recording() {
    if (audio == nullptr) return;
    audio->recording = was_recording;
    audio->calls.clear();
  }
  audio_recording(const audio_recording&) = delete;
  audio_recording& operator=(const audio_recording&) = delete;
  // The calls since the last take.
  std::vector<platform::audio_call> take() {
    std::vector<platform::audio_call> calls;
    if (audio != nullptr) calls.swap(audio->calls);
    return calls;
  }
  platform::null_audio* audio;
  bool was_recording = false;
};

// The sample handles of a module sound (every variant); empty for a sound
// the module lacks.
inline std::set<int> sample_handles_of(std::string_view sound) {
  std::set<int> handles;
  const int id = g_sound_manager.find_sound(sound);
  if (id < 0) return handles;
  const sound_record& record = g_sound_manager.sounds[static_cast<std::size_t>(id)];
  for (int v = 0; v < std::min(record.variant_count, max_sound_variants); ++v)
    handles.insert(g_sound_manager.samples[static_cast<std::size_t>(record.sample_indices[v])].handle);
  return handles;
}

// For each play of a sample of `handles`, in order, the first call on its
// channel that `match` takes before the next play; plays without one are left
// out.
template <class Match>
std::vector<platform::audio_call> calls_after_plays(const std::vector<platform::audio_call>& calls,
                                                    const std::set<int>& handles, Match match) {
  std::vector<platform::audio_call> found;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].kind != platform::audio_call_kind::play_sample || handles.count(std::atoi(calls[i].path.c_str())) == 0)
      continue;
    for (std::size_t j = i + 1; j < calls.size() && calls[j].kind != platform::audio_call_kind::play_sample; ++j) {
      if (calls[j].handle == calls[i].handle && match(calls[j])) {
        found.push_back(calls[j]);
        break;
      }
    }
  }
  return found;
}

// The places a sample of `handles` was played at, in order.
inline std::vector<vec3> places_played(const std::vector<platform::audio_call>& calls, const std::set<int>& handles) {
  std::vector<vec3> places;
  for (const platform::audio_call& c : calls_after_plays(calls, handles, [](const platform::audio_call& call) {
         return call.kind == platform::audio_call_kind::set_position && call.has_position;
       }))
    places.emplace_back(c.position.x, c.position.y, c.position.z);
  return places;
}

// The frequencies a sample of `handles` was set to play at, in order (plays
// at the sample's own rate set none).
inline std::vector<int> frequencies_played(const std::vector<platform::audio_call>& calls,
                                           const std::set<int>& handles) {
  std::vector<int> frequencies;
  for (const platform::audio_call& c : calls_after_plays(calls, handles, [](const platform::audio_call& call) {
         return call.kind == platform::audio_call_kind::set_frequency;
       }))
    frequencies.push_back(c.value);
  return frequencies;
}

}  // namespace hm::test
