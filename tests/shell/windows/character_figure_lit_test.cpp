// The figure of a character being made, drawn on the shader path as a player
// sees it: the game on an offscreen OpenGL window of 1280 x 800, the
// character window in its making step, read back. The figure stands in a
// small scene of the window's own, lit by its ambient colour and two
// directional lights (a dim fill, a bright key from the viewer's side), as
// the face generator's head is lit by its own two; the path without shaders
// lights it with them, and so must this one.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gpu/device.h"
#include "render/entity/entity.h"
#include "render/scene/light.h"
#include "render/scene/scene_world.h"
#include "render/view/interface_view.h"
#include "render/view/scene_view.h"
#include "screens/character/character_window.h"
#include "shell/support/started_game.h"
#include "widgets/tableau/tableau_manager.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

constexpr std::uint32_t screen_width = 1280;
constexpr std::uint32_t screen_height = 800;

class CharacterFigureLit : public test::started_game {
 protected:
  static void SetUpTestSuite() { start_offscreen_game(screen_width, screen_height); }
  void SetUp() override {
    if (!app) GTEST_SKIP() << "no OpenGL window on this machine";
    ASSERT_TRUE(g_scene_view.pixel_shaders) << "the device draws on the shader path";
  }
  static std::vector<std::uint32_t> drawn() {
    std::vector<std::uint32_t> argb;
    EXPECT_EQ(app->render(), 0);
    EXPECT_EQ(app->device->read_back_buffer(0, 0, screen_width, screen_height, argb), platform::gpu::result::ok);
    return argb;
  }
  // The mean brightness of the figure's own pixels in the right half of the
  // picture's rectangle (the making's tutorial box lies over its left edge):
  // those that are not the scene's ground colour.
  static double figure_brightness(const std::vector<std::uint32_t>& argb, const widget& w, std::uint32_t ground) {
    const view_rectangle r = interface_area_pixels(w.absolute_position.x, w.absolute_position.y, w.size.x, w.size.y,
                                                   screen_width, screen_height);
    double sum = 0.0;
    std::uint64_t n = 0;
    for (std::uint32_t y = r.y; y < r.y + r.height && y < screen_height; ++y)
      for (std::uint32_t x = r.x + r.width / 2; x < r.x + r.width && x < screen_width; ++x) {
        const std::uint32_t c = argb[static_cast<std::size_t>(y) * screen_width + x] & 0xFFFFFFu;
        if (c == ground) continue;
        sum += static_cast<double>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3.0;
        ++n;
      }
    EXPECT_GT(n, 500u) << "the figure is drawn";
    return n == 0 ? 0.0 : sum / static_cast<double>(n);
  }
};

// Drawn with its lights and drawn again with the scene's lights taken away
// (its ambient colour alone): the key light, nearly white and falling on
// the figure's front at about 33 degrees (0.84 of its strength), with the
// fill, brings the front from the ambient's quarter to the textures' own
// colours, several times brighter. A drawing that leaves a window's scene
// unlit by its directional lights draws both pictures alike.
TEST_F(CharacterFigureLit, TheMakingsFigureIsLitByItsScenesLights) {
  scene_world* scene = nullptr;
  const auto builder = g_tableau_manager.figure_builder;
  ASSERT_TRUE(builder);
  g_tableau_manager.figure_builder = [&](const tableau_figure_request& r, entity& e) {
    builder(r, e);
    scene = e.owner;
  };
  auto* w = dynamic_cast<character_window*>(g_window_manager.window(window_id::character));
  ASSERT_NE(w, nullptr);
  w->state_word = 1;
  w->creation = creation_state::making;
  g_window_manager.set_window(window_id::character);
  g_tableau_manager.figure_builder = builder;
  ASSERT_NE(scene, nullptr) << "the figure was built";
  ASSERT_NE(w->picture, nullptr);
  for (int i = 0; i < 3; ++i) frame();
  constexpr std::uint32_t ground = 0x3B4045u;
  const double lit = figure_brightness(drawn(), *w->picture, ground);
  ASSERT_GE(scene->lights.size(), 2u);
  scene->lights.clear();
  const double ambient_only = figure_brightness(drawn(), *w->picture, ground);
  EXPECT_GT(lit, ambient_only * 1.5) << "lit " << lit << ", by its ambient colour alone " << ambient_only;
}

}  // namespace
