// The world map's light: its targets by day and night and the weather, the
// easing towards them, and what the map's sun and scene receive.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "campaign/map/map_lighting.h"
#include "campaign/map/map_scene.h"
#include "render/scene/light.h"
#include "render/scene/scene_world.h"

namespace hm {
namespace {

void expect_colour(const color& c, float r, float g, float b, const char* what) {
  EXPECT_NEAR(c.r, r, 1e-5f) << what;
  EXPECT_NEAR(c.g, g, 1e-5f) << what;
  EXPECT_NEAR(c.b, b, 1e-5f) << what;
}

TEST(map_lighting, day_lasts_from_hour_4_up_to_hour_20) {
  EXPECT_FALSE(is_map_daytime(3.99f));
  EXPECT_TRUE(is_map_daytime(4.0f));
  EXPECT_TRUE(is_map_daytime(19.99f));
  EXPECT_FALSE(is_map_daytime(20.0f));
}

TEST(map_lighting, targets_by_day_night_and_weather) {
  // A clear day: g = 3.3, c = 0.08.
  const map_light_colours clear = map_light_targets(true, 0.0f, 0.0f, true);
  expect_colour(clear.sun, 3.3f * 0.339f, 3.3f * 0.3f, 3.3f * 0.198f, "clear sun");
  expect_colour(clear.ambient, 0.32f, 0.36f, 0.52f, "clear ambient");
  expect_colour(clear.second, 0.65f, 0.68f, 0.71f, "clear second");
  // Cloud 0.5 and haze 0.25: g = 3.3 - 1 - 0.25 = 2.05, c = (2 x 0.75 + 1) x 0.08 = 0.2.
  const map_light_colours grey = map_light_targets(true, 0.5f, 0.25f, true);
  expect_colour(grey.sun, 2.05f * 0.339f, 2.05f * 0.3f, 2.05f * 0.198f, "cloudy sun");
  expect_colour(grey.ambient, 0.44f, 0.48f, 0.64f, "cloudy ambient");
  // Night ignores the weather.
  const map_light_colours night = map_light_targets(false, 1.0f, 1.0f, true);
  expect_colour(night.sun, 0.095f, 0.116f, 0.24f, "night sun");
  expect_colour(night.ambient, 0.035f, 0.04f, 0.14f, "night ambient");
  // Without pixel shaders the second colour is the square root.
  expect_colour(map_light_targets(false, 0.0f, 0.0f, false).second, std::sqrt(0.11f), std::sqrt(0.18f),
                std::sqrt(0.25f), "fixed-function second");
}

// The sky over the map follows the light: a clear day shows its own colour
// (0x5A, 0x7A, 0x9A); each channel falls with the light's sum (sun and
// ambient) against a clear day's (1.4387, 1.35, 1.1734).
TEST(map_lighting, the_sky_dims_with_the_light) {
  struct sky_case {
    const char* what;
    map_light_colours light;
    std::uint32_t sky;
  };
  const sky_case cases[] = {
      {"clear day", map_light_targets(true, 0.0f, 0.0f, true), 0xFF5A7A9Au},
      // (0.13, 0.156, 0.38): 90 x 0.0904 = 8.1, 122 x 0.1156 = 14.1, 154 x 0.3238 = 49.9.
      {"night", map_light_targets(false, 0.0f, 0.0f, true), 0xFF080E32u},
      // Cloud 0.5, haze 0.25: (1.135, 1.095, 1.0459): 71.0, 99.0, 137.3.
      {"cloudy day", map_light_targets(true, 0.5f, 0.25f, true), 0xFF476389u},
      // Brighter than a clear day stays the clear day's colour.
      {"glare", {{3.0f, 3.0f, 3.0f, 1.0f}, {}, {1.0f, 1.0f, 1.0f, 1.0f}}, 0xFF5A7A9Au},
      {"never lit", map_light_colours{}, 0xFF5A7A9Au},
  };
  for (const sky_case& k : cases) EXPECT_EQ(map_sky_colour(k.light), k.sky) << k.what;
}

TEST(map_lighting, eases_towards_the_targets_and_lights_the_map) {
  map_scene s;
  s.scene = std::make_unique<scene_world>();
  light& sun = s.scene->create_light();
  s.sun_light = &sun;
  map_light_colours target;
  target.sun = {0.8f, 0.6f, 0.4f, 1.0f};
  target.second = {0.5f, 0.5f, 0.5f, 1.0f};
  target.ambient = {0.4f, 0.2f, 0.0f, 1.0f};
  // A quarter of the way from black.
  update_map_lighting(s, target, 0.25f, true);
  expect_colour(s.lighting.sun, 0.2f, 0.15f, 0.1f, "eased sun");
  expect_colour(sun.colour, 0.2f, 0.15f, 0.1f, "sun light");
  expect_colour(s.scene->ambient_colour, 0.1f, 0.05f, 0.0f, "scene ambient");
  // 0 keeps the colours; 1 takes the targets.
  update_map_lighting(s, target, 0.0f, true);
  expect_colour(s.lighting.sun, 0.2f, 0.15f, 0.1f, "kept sun");
  update_map_lighting(s, target, 1.0f, false);
  expect_colour(s.lighting.ambient, 0.4f, 0.2f, 0.0f, "taken ambient");
  // Without pixel shaders the map receives the colours gamma-corrected.
  expect_colour(sun.colour, std::pow(0.8f, 0.45454544f), std::pow(0.6f, 0.45454544f), std::pow(0.4f, 0.45454544f),
                "gamma sun");
  expect_colour(s.scene->ambient_colour, std::pow(0.4f, 0.45454544f), std::pow(0.2f, 0.45454544f), 0.0f,
                "gamma ambient");
}

// The map's main light takes the sun and the ambient summed, packed into a
// colour whose channels stop at 1; with pixel shaders so does every other
// light of the map's scene, while the sun keeps its own colour. Without
// them the sum is gamma-corrected before packing and only the main light
// takes it.
TEST(map_lighting, the_main_light_and_the_others_take_the_sum_of_sun_and_ambient) {
  map_scene s;
  s.scene = std::make_unique<scene_world>();
  light& sun = s.scene->create_light();
  light& torch = s.scene->create_light();
  torch.colour = {0.1f, 0.2f, 0.3f, 1.0f};
  s.sun_light = &sun;
  s.main_light = std::make_unique<light>();
  map_light_colours target;
  target.sun = {0.8f, 0.6f, 0.4f, 1.0f};
  target.ambient = {0.4f, 0.2f, 0.0f, 1.0f};

  // Sum (1.2, 0.8, 0.4): packed 255, 204, 102.
  update_map_lighting(s, target, 1.0f, true);
  const std::uint32_t shaded = 0xFFFFCC66u;
  EXPECT_EQ(color_to_argb(s.main_light->colour), shaded);
  EXPECT_EQ(color_to_argb(torch.colour), shaded);
  expect_colour(sun.colour, 0.8f, 0.6f, 0.4f, "sun with shaders");

  // Gamma-corrected sum: 1.2^0.4545 = 1.086, 0.8^0.4545 = 0.9035, 0.4^0.4545
  // = 0.6594; packed 255, 231, 168.
  torch.colour = {0.1f, 0.2f, 0.3f, 1.0f};
  update_map_lighting(s, target, 1.0f, false);
  EXPECT_EQ(color_to_argb(s.main_light->colour), 0xFFFFE7A8u);
  expect_colour(torch.colour, 0.1f, 0.2f, 0.3f, "other light without shaders");
}

}  // namespace
}  // namespace hm
