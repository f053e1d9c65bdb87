// The application's side of the video options screen: the display modes as
// the screens list them, from the frame's own enumeration, and a device reset
// asked for in a window (where the size is the window's) leaving the frame as
// it was.
#include <gtest/gtest.h>

#include "engine/app/application_frame.h"
#include "engine/app/device_enumeration.h"
#include "engine/settings/game_options.h"
#include "engine/settings/ruv_config.h"
#include "render/view/scene_view.h"
#include "shell/windows/video_options_host.h"

namespace hm {
namespace {

// A frame with no application behind it: these tests never create a device.
class bare_frame : public application_frame {
 public:
  hresult one_time_init() override { return 0; }
  hresult init_device_objects() override { return 0; }
  hresult restore_device_objects() override { return 0; }
  hresult frame_move() override { return 0; }
  hresult render() override { return 0; }
  hresult invalidate_device_objects() override { return 0; }
  hresult delete_device_objects() override { return 0; }
  hresult final_cleanup() override { return 0; }
};

TEST(VideoOptionsHost, DisplayModesAreListedOnceByDepth) {
  bare_frame frame;
  auto adapter = std::make_unique<adapter_info>();
  using gpu::format;
  adapter->display_modes = {{640, 480, 60, format::r5g6b5},     {640, 480, 60, format::x8r8g8b8},
                            {640, 480, 75, format::x8r8g8b8},   {1024, 768, 60, format::x8r8g8b8},
                            {1024, 768, 60, format::x1r5g5b5}};
  frame.enumeration.adapters.push_back(std::move(adapter));
  application_video_host host(frame);
  EXPECT_EQ(host.display_modes(), (std::vector<std::string>{"640x480 16 bits", "640x480 32 bits",
                                                            "1024x768 32 bits", "1024x768 16 bits"}));
  // Without an adapter there is nothing to list.
  bare_frame none;
  EXPECT_TRUE(enum_display_modes(none.enumeration).empty());
}

// The estimate's device flag is the render-state cache's hardware-shadow
// flag: with it the shadow passes cost less. The defaults with pixel shaders
// on the 1280 x 1024 desktop: a = 132.5, x 1.1 (shadows) x 1.1 (plant
// shadows) x 1.03 x 0.9 = 148.621, cost x 2.152856 = 319.96: 93; without the
// flag x 1.25 x 1.2 instead: 75.
TEST(VideoOptionsHost, TheEstimateReadsTheDevicesShadowFlag) {
  bare_frame frame;
  application_video_host host(frame);
  const bool kept = g_scene_view.cache.hardware_shadows;
  for (const auto& [hardware, figure] : {std::pair{true, 93}, std::pair{false, 75}}) {
    g_scene_view.cache.hardware_shadows = hardware;
    EXPECT_EQ(host.device_flag(), hardware);
    EXPECT_EQ(estimate_performance(game_options{}, ruv_config{}, true, host.device_flag()), figure);
  }
  g_scene_view.cache.hardware_shadows = kept;
}

TEST(VideoOptionsHost, AResetInAWindowLeavesTheFrameAsItWas) {
  bare_frame frame;
  frame.windowed = true;
  application_video_host host(frame);
  const int paused = frame.pause_count();
  host.reset_graphics_device();
  EXPECT_TRUE(frame.windowed);
  EXPECT_EQ(frame.pause_count(), paused);
  EXPECT_FALSE(frame.fatal_error_reported());
}

}  // namespace
}  // namespace hm
