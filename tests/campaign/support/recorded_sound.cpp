/*
 * Puts a recording sound layer in place for one test and takes it away again: the constructor
 * saves the settings it changes, sends output to the recorder and registers one sample and one
 * sound, and the destructor undoes each step.
 */
#include "campaign/support/recorded_sound.h"

#include "engine/audio/sound_manager.h"
#include "support/audio_calls.h"

namespace hm::test {

recorded_sound::recorded_sound(const char* sound_name, float seconds)
    : saved_config_(g_ruv_config), saved_options_(g_game_options) {
  g_ruv_config.disable_sound = 0;
  g_game_options.sound_volume = 1.0f;
  platform::set_audio_output(&audio);
  g_sound_manager.clear();
  // At 22050 frames a second, 0.5 s gives 11025 frames; any fraction is cut off.
  const int frames = static_cast<int>(22050.0f * seconds);
  sound_sample sample;
  sample.handle = audio.add_sample(22050, frames);
  sample.default_frequency = 22050;
  sample.length = frames;
  sample.duration = seconds;
  g_sound_manager.samples.push_back(sample);
  sound_record r;
  r.name = sound_name;
  r.variant_count = 1;
  r.sample_indices[0] = 0;
  g_sound_manager.sounds.push_back(r);
  // Cleared so the add_sample call above is not counted.
  audio.calls.clear();
}

recorded_sound::~recorded_sound() {
  g_sound_manager.clear();
  platform::set_audio_output(nullptr);
  g_ruv_config = saved_config_;
  g_game_options = saved_options_;
}

std::size_t recorded_sound::plays() const { return test::audio_calls_of(audio, platform::audio_call_kind::play_sample).size(); }

}  // namespace hm::test
