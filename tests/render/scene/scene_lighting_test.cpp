/*
 * Tests scene lighting: the sun's direction by hour and latitude, the hour taken from the game
 * clock, and the three ways of setting fog. They also cover light flicker phase and strength, the
 * sun, fill and ambient lights set for a time of day, ground height and weather sampling on the
 * world map, and the summed light at a point. Each test builds its own scene_world or
 * skybox_lighting, so the tests share no state beyond the global random seed that the flicker test
 * sets.
 */
#include "render/scene/scene_lighting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/collision/face.h"
#include "engine/core/random.h"
#include "render/scene/light.h"
#include "render/scene/scene_world.h"
#include "support/body_parts.h"

namespace hm {
namespace {

// 0.5235988 is 30 degrees in radians. At noon the direction has no x, with y = -cos 30 and z =
// -sin 30 = -0.5. At hour 6 it lies level along +x, with length cos 30.
TEST(scene_lighting_test, sun_direction_by_hour) {
  skybox_lighting sky;
  sky.latitude = 30.0f;
  const vec3 noon = get_sun_direction(sky, 12);
  EXPECT_NEAR(noon.x, 0.0f, 1e-6f);
  EXPECT_NEAR(noon.y, -std::cos(0.5235988f), 1e-5f);
  EXPECT_NEAR(noon.z, -0.5f, 1e-5f);
  const vec3 six = get_sun_direction(sky, 6);  // a quarter turn before noon
  EXPECT_NEAR(six.x, std::cos(0.5235988f), 1e-5f);
  EXPECT_NEAR(six.y, 0.0f, 1e-5f);
  EXPECT_NEAR(get_sun_direction(sky, 13).length(), 1.0f, 1e-5f);
}

TEST(scene_lighting_test, hour_of_the_game_clock) {
  // The rows fit (first - second) / 100000 taken as whole hours and wrapped into 0..23. 3,099,999
  // gives 30, not rounded up to 31, so the hour is 6; 500,000 - 200,000 gives 3; 0 - 100,000 gives
  // -1, which wraps to 23.
  EXPECT_EQ(time_of_day_hour(100000 * 30 + 99999, 0), 6);
  EXPECT_EQ(time_of_day_hour(100000 * 5, 100000 * 2), 3);
  EXPECT_EQ(time_of_day_hour(0, 100000), 23);
}

TEST(scene_lighting_test, fog_density_and_band) {
  scene_world scene;
  const struct {
    float density, range;
  } ranges[] = {{0.0f, 10000.0f}, {0.5f, 2.0f}, {0.00005f, 10000.0f}, {0.001f, 1000.0f}};
  // The rows fit a range of 1/density capped at 10000: 1/0.5 = 2 and 1/0.001 = 1000, while
  // 1/0.00005 = 20000 and a zero density both hit the cap.
  for (const auto& k : ranges) {
    scene.set_fog_density(k.density, 0xff112233u);
    EXPECT_FLOAT_EQ(scene.environment.fog_range, k.range) << k.density;
    EXPECT_EQ(scene.environment.fog_enabled, 1);
    EXPECT_EQ(scene.environment.fog_mode, 0);
    EXPECT_EQ(scene.environment.fog_density, k.density);
  }
  const struct {
    float end, factor;
  } bands[] = {{10.0f, 0.3f}, {1.0f, 0.95f}, {5000.0f, 0.001f}, {0.0f, 0.95f}};
  // The rows fit a factor of 3/end held within 0.001..0.95: 3/10 = 0.3, 3/5000 = 0.0006 raised to
  // 0.001, and 3/1 and an end of 0 both held at 0.95.
  for (const auto& k : bands) {
    scene.set_fog_band(-5.0f, k.end, 0xff334455u, -0.3f);
    EXPECT_FLOAT_EQ(scene.environment.fog_band_factor, k.factor) << k.end;
  }
  EXPECT_FLOAT_EQ(scene.environment.fog_band_value, -0.3f);
  EXPECT_EQ(scene.view.fog, &scene.environment);
}

TEST(scene_lighting_test, fog_range_density_is_held_between_limits) {
  scene_world scene;
  const struct {
    float end, density;
  } rows[] = {{2.0f, 0.95f},   {4000.0f, 0.001f}, {0.0f, 0.95f}, {-10.0f, 0.001f},
              {1000.0f, 0.003f}, {5.0f, 0.6f}};
  // The density fits 3/end held within the same limits. 5 gives 0.6 and 1000 gives 0.003; 2 and 0
  // give the upper limit, while 4000 and the negative -10 give the lower one.
  for (const auto& r : rows) {
    scene.set_fog_range(1.0f, r.end, 0xFF000000u);
    EXPECT_FLOAT_EQ(scene.environment.fog_density, r.density) << r.end;
    EXPECT_EQ(scene.environment.fog_range, r.end);
    EXPECT_EQ(scene.environment.fog_mode, 1);
    EXPECT_EQ(scene.environment.fog_colour, 0xFF000000u);
    EXPECT_EQ(scene.environment.fog_enabled, 1);
  }
}

TEST(scene_lighting_test, lights_flicker_phase_and_strength) {
  // With a fixed seed, the 200 constructed lights give the same phases on every run.
  random_seed(3);
  for (int i = 0; i < 200; ++i) {
    light l;
    EXPECT_GE(l.flicker_phase, 0);
    EXPECT_LE(l.flicker_phase, 1016);
  }
  light point;
  point.colour = color{0.5f, 0.25f, 0.25f, 1.0f};
  // A point light derives its strength from its colour (10 for this one); a directional light
  // keeps the strength it was given.
  point.compute_strength_from_color();
  EXPECT_FLOAT_EQ(point.strength, 10.0f);
  light sun;
  sun.type = light_type_directional;
  sun.strength = 7.0f;
  sun.colour = point.colour;
  sun.compute_strength_from_color();
  EXPECT_EQ(sun.strength, 7.0f);
}

TEST(scene_lighting_test, time_of_day_sun_ambient_and_fill) {
  skybox_lighting sky;
  sky.sun_colour = vec3(0.8f, 0.7f, 0.6f);
  sky.ambient_colour = color{0.2f, 0.2f, 0.3f, 1.0f};
  sky.fog_colour = 0xff808080u;
  {
    scene_world scene;
    // With a fourth argument of 0, the sun takes the sky's colour and sits 10000 back along its
    // direction. A second, fill light points downward from height 9000, with blue 0.15, half the
    // ambient's 0.3.
    set_up_time_of_day(scene, sky, 0, 0.0f, 12, true);
    ASSERT_EQ(scene.lights.size(), 2u);
    const light& sun = *scene.lights[0];
    EXPECT_EQ(sun.type, light_type_directional);
    EXPECT_FLOAT_EQ(sun.colour.r, 0.8f);
    EXPECT_EQ(sun.flags, 0);
    EXPECT_FLOAT_EQ(sun.position.y, -sun.direction.y * 10000.0f);
    EXPECT_FLOAT_EQ(scene.ambient_colour.b, 0.3f);
    const light& fill = *scene.lights[1];
    EXPECT_EQ(fill.flags, light_flag_fill);
    EXPECT_FLOAT_EQ(fill.colour.b, 0.15f);
    EXPECT_NEAR(fill.direction.length(), 1.0f, 1e-5f);
    EXPECT_LT(fill.direction.z, 0.0f);
    EXPECT_FLOAT_EQ(fill.position.z, 9000.0f);
  }
  {
    scene_world scene;
    // With 1/60 the sun's colour drops to 0 and the sun is flagged weak, while the ambient red
    // gains 0.2 times 128/255, the fog colour's channel.
    set_up_time_of_day(scene, sky, 0, 1.0f / 60.0f, 12, true);
    const light& sun = *scene.lights[0];
    EXPECT_NEAR(sun.colour.r, 0.0f, 1e-6f);
    EXPECT_EQ(sun.flags & light_flag_weak_sun, light_flag_weak_sun);
    EXPECT_NEAR(scene.ambient_colour.r, 0.2f + 0.2f * (128.0f / 255.0f), 1e-5f);
  }
  {
    scene_world scene;
    set_up_time_of_day(scene, sky, 0, 0.0f, 12, false);  // square roots without pixel shaders
    EXPECT_FLOAT_EQ(scene.lights[0]->colour.g, std::sqrt(0.7f));
    EXPECT_FLOAT_EQ(scene.ambient_colour.r, std::sqrt(0.2f));
  }
  {
    scene_world scene;
    // scene_flag_no_sky_light leaves one black light and sets the ambient to 0.03 instead of the
    // sky's 0.2.
    set_up_time_of_day(scene, sky, scene_flag_no_sky_light, 0.0f, 12, true);
    ASSERT_EQ(scene.lights.size(), 1u);
    EXPECT_EQ(scene.lights[0]->colour.r, 0.0f);
    EXPECT_FLOAT_EQ(scene.ambient_colour.r, 0.03f);
  }
}

TEST(scene_lighting_test, world_map_height_and_weather) {
  scene_world scene(vec3(0, 0, 0), vec3(40, 40, 0), 2, 2, 0);
  // A slope rising 0.5 per unit of x, and a wall standing on its edge first.
  scene.add_body(test::new_face({vec3(0, 10, 0), vec3(0, 10, 5), vec3(40, 10, 5)}));
  scene.add_body(test::new_face({vec3(0, 0, 0), vec3(40, 0, 20), vec3(40, 40, 20), vec3(0, 40, 0)}));
  float h = -1.0f;
  // At x = 10 the slope stands at 0.5 x 10 = 5; x = 50 lies past the scene's 40, so no height is
  // found.
  ASSERT_TRUE(world_map_ground_height(scene, 10.0f, 10.0f, h));
  EXPECT_NEAR(h, 5.0f, 1e-4f);
  EXPECT_FALSE(world_map_ground_height(scene, 50.0f, 10.0f, h));

  world_map_weather_corners corners;
  for (int i = 0; i < 4; ++i) {
    // Bit 0 of i picks x = 40 and bit 1 picks y = 40, and corner i carries red i, so corner 1 is
    // (40, 0).
    corners.points[i] = vec3((i & 1) ? 40.0f : 0.0f, (i & 2) ? 40.0f : 0.0f, 0);
    corners.values[i] = color{static_cast<float>(i), 1.0f, 1.0f, 1.0f};
  }
  const color noise = sample_weather_noise(100.0f);
  // On a corner the blend is that corner's value, not a division by zero.
  const color at_corner = sample_world_map_weather(corners, nullptr, 40.0f, 0.0f, 100.0f);
  EXPECT_NEAR(at_corner.r, 1.0f + noise.r - 10.0f, 1e-4f);
  EXPECT_NEAR(at_corner.b, (1.0f + noise.b) * 2.0f, 1e-4f);
  // In the middle all four corners weigh alike, so red blends to (0 + 1 + 2 + 3) / 4 = 1.5. With a
  // scene passed, the expected red offset is 10 x 10 instead of the corner sample's 10.
  const color middle = sample_world_map_weather(corners, &scene, 20.0f, 20.0f, 100.0f);
  EXPECT_NEAR(middle.r, 1.5f + noise.r - 10.0f * 10.0f, 1e-3f);
  EXPECT_NEAR(middle.g, (1.0f + noise.g), 1e-4f);
  EXPECT_TRUE(std::isfinite(middle.a));
}

// The scene's summed light, which the terrain, the sun's shadow frame and the
// characters' shadows all read: each light's direction weighted by 0.33 x the
// sum of its colour's channels at the point, normalised.
TEST(scene_lighting_test, summed_light_of_suns_and_point_lights) {
  struct lamp {
    int type;
    vec3 position_or_direction;
    float strength;  // every channel of the colour
  };
  struct summed_case {
    const char* what;
    std::vector<lamp> lamps;
    vec3 direction;
    float colour;  // every channel
  };
  const vec3 down(0.0f, 0.0f, -1.0f);
  const std::vector<summed_case> cases = {
      {"a sun alone shines along its direction", {{light_type_directional, down, 1.0f}}, down, 1.0f},
      // 4 over a squared distance of 4 is 1 a channel, as strong as the sun.
      {"a light 2 above adds its colour over the squared distance",
       {{light_type_directional, down, 1.0f}, {light_type_point, vec3(0.0f, 0.0f, 2.0f), 4.0f}},
       down,
       2.0f},
      {"a light 3 along x shines back along -x", {{light_type_point, vec3(3.0f, 0.0f, 0.0f), 9.0f}},
       vec3(-1.0f, 0.0f, 0.0f), 1.0f},
      // A light on the point itself has no side to shine from.
      {"a light at the point adds nothing",
       {{light_type_directional, down, 1.0f}, {light_type_point, vec3(0.0f, 0.0f, 0.0f), 1.0f}},
       down,
       1.0f},
      {"no light at all points along +y", {}, vec3(0.0f, 1.0f, 0.0f), 0.0f},
  };
  // Each case gets a fresh scene, so no light carries over, and the sampled point is always the
  // origin.
  for (const summed_case& c : cases) {
    scene_world scene(vec3(-20, -20, 0), vec3(20, 20, 0), 4, 4, 0);
    for (const lamp& l : c.lamps) {
      light& made = scene.create_light();
      made.type = l.type;
      made.colour = {l.strength, l.strength, l.strength, 1.0f};
      if (l.type == light_type_directional)
        made.direction = l.position_or_direction;
      else
        made.position = l.position_or_direction;
    }
    vec3 direction;
    vec3 colour;
    scene_summed_light(scene, vec3(0.0f, 0.0f, 0.0f), direction, colour);
    EXPECT_NEAR(direction.x, c.direction.x, 1e-5f) << c.what;
    EXPECT_NEAR(direction.y, c.direction.y, 1e-5f) << c.what;
    EXPECT_NEAR(direction.z, c.direction.z, 1e-5f) << c.what;
    EXPECT_NEAR(colour.x, c.colour, 1e-5f) << c.what;
    // Only the x and z channels are checked, since each case sets every channel to the same value.
    EXPECT_NEAR(colour.z, c.colour, 1e-5f) << c.what;
  }
}

}  // namespace
}  // namespace hm
