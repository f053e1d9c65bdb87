// The sample's own sun flare as a player sees it: the game on an offscreen
// OpenGL window, the first menu's battle fought by day (6 o'clock, the sun
// 45 degrees up in the east), the player turned with the mouse until he looks
// into the sun, the frame drawn by the game and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"
#include "mission/records/mission.h"
#include "module/data/data_files.h"
#include "render/entity/entity.h"
#include "shell/modules/sky_effects_files.h"
#include "shell/support/drawn_frame.h"
#include "shell/support/started_game.h"

using namespace hm;

namespace {

constexpr std::uint32_t screen_width = 1024;
constexpr std::uint32_t screen_height = 768;

class SunFlareDrawn : public test::started_game {
 protected:
  static void SetUpTestSuite() { start_offscreen_game(screen_width, screen_height); }
  void SetUp() override {
    if (!app) GTEST_SKIP() << "no OpenGL window on this machine";
  }
  static std::vector<std::uint32_t> drawn() { return test::drawn_frame(*app, screen_width, screen_height); }
  // The mean of red, green and blue (0 to 255) over the middle third of the
  // picture, and the brightest pixel's there.
  static void middle_brightness(const std::vector<std::uint32_t>& argb, double& mean, double& brightest) {
    double sum = 0.0;
    std::uint64_t n = 0;
    brightest = 0.0;
    for (std::uint32_t y = screen_height / 3; y < screen_height * 2 / 3; ++y)
      for (std::uint32_t x = screen_width / 3; x < screen_width * 2 / 3; ++x) {
        const std::uint32_t c = argb[static_cast<std::size_t>(y) * screen_width + x];
        const double b = static_cast<double>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3.0;
        sum += b;
        brightest = std::max(brightest, b);
        ++n;
      }
    mean = n ? sum / static_cast<double>(n) : 0.0;
  }
};

// The sample's resources hold the flare's mesh "sample_flare" and its
// material "flare", so a battle by day makes the flare's entity. Looking into
// the sun (a cosine of 0.99 with the view) the alignment is ((0.99 - 0.3) /
// 0.7)^2, about 0.97, the intensity full, the fade 1 - 150 / 10000 = 0.985:
// the brightness v = 0.985 x strength x 0.97 is near 1 or above, its colour
// (1.1 v, v, 0.8 v) kept to 1, and the glow, some 600 units across at 500
// from the eye, covers the middle of the picture. It adds its light to the
// sky behind it: the middle third of the picture is brighter with the flare
// than the same frame drawn without it, and white where the glow is full.
TEST_F(SunFlareDrawn, LookingIntoTheSunByDayDrawsTheFlare) {
  new_game();
  const agent* man = nullptr;
  ASSERT_NO_FATAL_FAILURE(players_man_in_the_first_menus_battle(man));
  mission& m = *current_mission;
  ASSERT_EQ(m.weather.time_of_day, 6.0f) << "daylight: from 4 up to 20";
  ASSERT_NE(g_resource_manager.find_mesh<const mesh>(ruv_string("sample_flare")), nullptr);
  ASSERT_NE(m.view_effects.flare_entity, nullptr) << "no flare in a sunny battle";
  const skybox& sky = g_skyboxes[static_cast<std::size_t>(m.weather.sky)];
  const vec3 sun = test::towards_the_sun(sky.latitude, 6);
  ASSERT_NO_FATAL_FAILURE(test::turn_towards(*app, m, sun, 0.99f, 12, -2, [] { frame(); }));
  for (int i = 0; i < 10; ++i) frame();
  ASSERT_GT(test::looking_along(m, sun), 0.98f);
  EXPECT_FLOAT_EQ(m.view_effects.flare_intensity, 1.0f);
  entity& flare = *m.view_effects.flare_entity;
  ASSERT_EQ(flare.meshes.size(), 1u);
  EXPECT_EQ(flare.meshes[0]->mat, g_resource_manager.get_material(ruv_string("flare")));

  double with_mean = 0.0, with_brightest = 0.0;
  middle_brightness(drawn(), with_mean, with_brightest);
  // The same frame without the flare's mesh: drawing alone does not make it
  // again.
  flare.meshes.clear();
  double without_mean = 0.0, without_brightest = 0.0;
  middle_brightness(drawn(), without_mean, without_brightest);
  EXPECT_GT(with_mean, without_mean + 20.0) << "with " << with_mean << ", without " << without_mean;
  EXPECT_GE(with_brightest, 250.0);
}

}  // namespace
