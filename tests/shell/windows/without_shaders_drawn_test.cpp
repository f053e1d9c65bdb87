// The game drawn without vertex or pixel shaders, as a player who turned
// them off sees it: the game on an offscreen OpenGL window of 1280 x 800,
// its device made for the fixed-function drawing, the new game's first menu
// drawn and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/settings/ruv_config.h"
#include "mission/records/mission.h"
#include "platform/gpu/device.h"
#include "render/view/interface_view.h"
#include "render/view/scene_view.h"
#include "screens/menus/game_menu_window.h"
#include "shell/support/village_visit.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

constexpr std::uint32_t screen_width = 1280;
constexpr std::uint32_t screen_height = 800;

class WithoutShadersDrawn : public test::village_visit {
 protected:
  static void SetUpTestSuite() {
    // Taken as a recording's settings are, for this run only, before the
    // device is made.
    kept = new ruv_config(g_ruv_config);
    ASSERT_TRUE(set_ruv_config_for_run(g_ruv_config, "use_vertex_shaders", 0));
    ASSERT_TRUE(set_ruv_config_for_run(g_ruv_config, "use_pixel_shaders", 0));
    start_offscreen_game(screen_width, screen_height);
  }
  static void TearDownTestSuite() {
    village_visit::TearDownTestSuite();
    g_ruv_config = *kept;
    clear_ruv_config_run_settings();
    delete kept;
    kept = nullptr;
  }
  void SetUp() override {
    if (!app) GTEST_SKIP() << "no OpenGL window on this machine";
    ASSERT_FALSE(g_scene_view.pixel_shaders) << "the device draws without the shader path";
  }

  static std::vector<std::uint32_t> drawn() {
    std::vector<std::uint32_t> argb;
    EXPECT_EQ(app->render(), 0);
    EXPECT_EQ(app->device->read_back_buffer(0, 0, screen_width, screen_height, argb), platform::gpu::result::ok);
    return argb;
  }
  static double brightness_of(std::uint32_t c) {
    return static_cast<double>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3.0;
  }
  // The mean and the spread (standard deviation) of the brightness of the
  // pixels of a widget's rectangle, and the darkest of them.
  struct looks {
    double mean = 0.0, spread = 0.0, darkest = 255.0;
  };
  static looks look_at(const std::vector<std::uint32_t>& argb, const widget& w) {
    const view_rectangle r = interface_area_pixels(w.absolute_position.x, w.absolute_position.y, w.size.x, w.size.y,
                                                   screen_width, screen_height);
    looks out;
    double sum = 0.0, squares = 0.0;
    std::uint64_t n = 0;
    for (std::uint32_t y = r.y; y < r.y + r.height && y < screen_height; ++y)
      for (std::uint32_t x = r.x; x < r.x + r.width && x < screen_width; ++x) {
        const double b = brightness_of(argb[static_cast<std::size_t>(y) * screen_width + x]);
        sum += b;
        squares += b * b;
        out.darkest = std::min(out.darkest, b);
        ++n;
      }
    if (n == 0) return out;
    out.mean = sum / static_cast<double>(n);
    out.spread = std::sqrt(std::max(0.0, squares / static_cast<double>(n) - out.mean * out.mean));
    return out;
  }

  static inline ruv_config* kept = nullptr;
};

// The first menu stands on its parchment as with shaders: the menu's text
// box shows the parchment's painted grain (a mean below full white and a
// spread of more than a few steps), not a blank white sheet, and its words
// are drawn dark on it (some of the box's pixels darker than half
// brightness), not as white blocks.
TEST_F(WithoutShadersDrawn, TheFirstMenuShowsItsParchmentAndItsWords) {
  auto* menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(menu->text_widget, nullptr);
  for (int i = 0; i < 10; ++i) frame();
  const looks text = look_at(drawn(), *menu->text_widget);
  EXPECT_LT(text.mean, 245.0) << "a white sheet";
  EXPECT_GT(text.spread, 4.0) << "no grain on the parchment";
  EXPECT_LT(text.darkest, 128.0) << "no dark letters";
}

}  // namespace
