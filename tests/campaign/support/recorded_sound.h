#pragma once
// The sound layer over a recording output, for tests that check what the
// campaign makes heard: sound switched on at full volume, one sample of the
// given length and sound 0 (one variant) that plays it. The settings, the
// sound tables and the output are put back when it goes.
#include <cstddef>

#include "engine/settings/game_options.h"
#include "engine/settings/ruv_config.h"
#include "platform/audio/audio.h"

namespace hm::test {

struct recorded_sound {
  explicit recorded_sound(const char* sound_name, float seconds = 1.0f);
  ~recorded_sound();
  recorded_sound(const recorded_sound&) = delete;
  recorded_sound& operator=(const recorded_sound&) = delete;
  // The samples started since the last clear of the calls.
  std::size_t plays() const;
  platform::null_audio audio;

 private:
  ruv_config saved_config_;
  game_options saved_options_;
};

}  // namespace hm::test
