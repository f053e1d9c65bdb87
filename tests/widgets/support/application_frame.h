#pragma once
// One frame drawn as the application draws it, for picture tests of a
// screen: the cleared buffer, the screen's scene, then (with `display`) the
// interface over it; the back buffer's pixels are returned.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/gpu/device.h"
#include "render/entity/render_view.h"
#include "render/view/interface_view.h"
#include "render/view/scene_view.h"
#include "widgets/widget/ui_manager.h"

namespace hm::test {

// The largest difference of the red, green and blue channels of two ARGB
// pixels.
inline std::uint32_t channel_distance(std::uint32_t a, std::uint32_t b) {
  std::uint32_t most = 0;
  for (int shift : {0, 8, 16}) {
    const std::uint32_t x = (a >> shift) & 0xFFu, y = (b >> shift) & 0xFFu;
    most = std::max(most, x > y ? x - y : y - x);
  }
  return most;
}

// `queue_scene(width, height)` queues the screen's own scene.
template <typename QueueScene>
std::vector<std::uint32_t> draw_application_frame(platform::gpu::device& device, std::uint32_t width,
                                                  std::uint32_t height, bool display, QueueScene queue_scene) {
  namespace gpu = platform::gpu;
  device.set_viewport({0, 0, width, height, 0.0f, 1.0f});
  device.clear(gpu::clear_target | gpu::clear_zbuffer | gpu::clear_stencil, 0xFF00FF00u, 1.0f, 0);
  if (device.begin_scene() == gpu::result::ok) device.end_scene();
  queue_scene(width, height);
  render_view interface_view;
  if (display) {
    set_up_interface_view(interface_view, width, height);
    g_ui_manager.screen_width = width;
    g_ui_manager.screen_height = height;
    g_ui_manager.draw(interface_view);
  }
  g_scene_view.render();
  std::vector<std::uint32_t> argb;
  EXPECT_EQ(device.read_back_buffer(0, 0, width, height, argb), gpu::result::ok);
  interface_view.destroy();
  return argb;
}

}  // namespace hm::test
