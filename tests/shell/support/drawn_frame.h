#pragma once
// The frame as the game draws it on its device, read back before it is
// shown: one colour 0xAARRGGBB a pixel, rows from the top.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gpu/device.h"
#include "shell/game_application.h"

namespace hm::test {

inline std::vector<std::uint32_t> drawn_frame(game_application& app, std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint32_t> argb;
  EXPECT_EQ(app.render(), 0);
  EXPECT_EQ(app.device->read_back_buffer(0, 0, width, height, argb), platform::gpu::result::ok);
  return argb;
}

}  // namespace hm::test
