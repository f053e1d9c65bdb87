// The terrain generator as a developer sees it: the game on an offscreen
// OpenGL window of 1280 x 800, the screen opened over the map and drawn. Its
// preview fills the left half with the view's own dark blue (0x111133) from
// the first frame, before any terrain is generated, and shows the terrain
// in that half once one is.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/resource/resource_manager.h"
#include "platform/gpu/device.h"
#include "screens/terrain/terrain_gen_window.h"
#include "shell/support/started_game.h"
#include "widgets/widget/widget.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

constexpr std::uint32_t screen_width = 1280;
constexpr std::uint32_t screen_height = 800;

class TerrainGeneratorDrawn : public test::started_game {
 protected:
  static void SetUpTestSuite() { start_offscreen_game(screen_width, screen_height); }
  // The screens' drawing (the preview's scene and the render target it drew
  // into) goes while the window's OpenGL context still stands.
  static void TearDownTestSuite() {
    if (app) {
      g_window_manager.destroy_game_windows();
      g_resource_manager.delete_device_objects();
    }
    started_game::TearDownTestSuite();
  }
  void SetUp() override {
    if (!app) GTEST_SKIP() << "no OpenGL window on this machine";
  }
  static std::vector<std::uint32_t> drawn() {
    std::vector<std::uint32_t> argb;
    EXPECT_EQ(app->render(), 0);
    EXPECT_EQ(app->device->read_back_buffer(0, 0, screen_width, screen_height, argb), platform::gpu::result::ok);
    return argb;
  }
  // How many pixels of the left half (the preview) are the view's blue, to
  // a step or two of rounding in each channel.
  static int blue_pixels(const std::vector<std::uint32_t>& argb, int& total) {
    int n = 0;
    total = 0;
    for (std::uint32_t y = 0; y < screen_height; y += 8)
      for (std::uint32_t x = 0; x < screen_width / 2; x += 8) {
        const std::uint32_t c = argb[static_cast<std::size_t>(y) * screen_width + x];
        const int r = static_cast<int>((c >> 16) & 0xFF), g = static_cast<int>((c >> 8) & 0xFF),
                  b = static_cast<int>(c & 0xFF);
        ++total;
        if (std::abs(r - 0x11) <= 2 && std::abs(g - 0x11) <= 2 && std::abs(b - 0x33) <= 2) ++n;
      }
    return n;
  }
};

TEST_F(TerrainGeneratorDrawn, ThePreviewShowsItsBlueFromTheFirstFrameAndTheTerrainOnceGenerated) {
  ASSERT_TRUE(open_terrain_generator(window_id::world_map));
  ASSERT_EQ(g_window_manager.top_id(), window_id::terrain_generator);
  auto* gen = dynamic_cast<terrain_gen_window*>(g_window_manager.top());
  ASSERT_NE(gen, nullptr);
  for (int i = 0; i < 3; ++i) frame();
  int total = 0;
  const int before = blue_pixels(drawn(), total);
  // The whole half but the marker at the origin, a drop too small to see
  // from 250 away.
  EXPECT_GE(before, total * 99 / 100) << before << " of " << total;

  ASSERT_NE(gen->generate, nullptr);
  // The button's click, taken by the screen's next frame as the mouse's is.
  gen->generate->raise_event(ui_event::clicked);
  g_window_manager.frame(0.02f);
  for (int i = 0; i < 3; ++i) frame();
  ASSERT_TRUE(gen->generated);
  const int after = blue_pixels(drawn(), total);
  // A 150 x 150 terrain seen from 250 away at a pitch of 1 fills much of
  // the half; the blue stays round it.
  EXPECT_GT(after, 0);
  EXPECT_LT(after, total * 3 / 4) << after << " of " << total;
}

}  // namespace
