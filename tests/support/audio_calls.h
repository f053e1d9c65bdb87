#pragma once
// The calls of one kind that a null audio backend logged, in order.
#include <vector>

#include "platform/audio/audio.h"

namespace hm::test {

inline std::vector<platform::audio_call> audio_calls_of(const platform::null_audio& audio,
                                                        platform::audio_call_kind kind) {
  std::vector<platform::audio_call> out;
  for (const platform::audio_call& c : audio.calls)
    if (c.kind == kind) out.push_back(c);
  return out;
}

}  // namespace hm::test
