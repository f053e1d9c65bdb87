// The view's effects after the camera: how agents' detail falls with
// distance, how the sun's flare follows the view and the sun's visibility,
// and where the battle's view lands on the screen.
#include "screens/mission/view_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/resource/material.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"
#include "engine/resource/particle_system.h"
#include "mission/records/mission.h"
#include "module/data/data_files.h"
#include "module/records/particle_system.h"
#include "render/entity/camera.h"
#include "render/scene/light.h"
#include "render/scene/scene_world.h"
#include "render/scene/strategic_entity.h"
#include "screens/mission/battle_drawing.h"
#include "support/resources.h"

namespace hm {
namespace {

// The scene learns where it is seen from: the eye and the direction it looks
// along, the negated third axis of the camera's frame.
TEST(ViewEffects, TheSceneIsToldWhereTheCameraLooksFrom) {
  mission m;
  m.scene = std::make_unique<scene_world>(vec3(0.0f, 0.0f, 0.0f), vec3(12.0f, 12.0f, 0.0f), 3, 3, 0);
  frame eye = frame::identity();
  eye.rotate_x(1.5707964f);
  eye.origin = vec3(3.0f, 4.0f, 5.0f);
  update_lens_flare(m, eye, 1.0f, view_effects_inputs{});
  EXPECT_FLOAT_EQ(m.scene->camera_position.x, 3.0f);
  EXPECT_FLOAT_EQ(m.scene->camera_position.z, 5.0f);
  EXPECT_NEAR(m.scene->camera_direction.y, 1.0f, 1e-6f);
  EXPECT_NEAR(m.scene->camera_direction.z, 0.0f, 1e-6f);
  m.clear();
}

TEST(ViewEffects, AgentDetailScalesWithScreenOptionAndZoom) {
  view_effects_inputs in;
  in.screen_width = 1280.0f;
  in.screen_height = 1020.0f;  // (1280 + 1020) / 2 = 1150
  in.detail_option = 0.5f;     // 0.75 + 0.25 = 1
  EXPECT_FLOAT_EQ(agent_detail_base(in, 1.0f), 1.0f);
  EXPECT_FLOAT_EQ(agent_detail_base(in, 2.0f), 2.0f);
  in.detail_option = 1.0f;
  EXPECT_FLOAT_EQ(agent_detail_base(in, 1.0f), 1.25f);
  in.full_detail_keys = true;
  EXPECT_FLOAT_EQ(agent_detail_base(in, 0.5f), 1000.0f);
}

TEST(ViewEffects, FarAgentsLoseDetailAndFadeFasterThanTheyShrink) {
  // Within a unit the level is the base itself; the weight also waits for
  // 3.5 units before it falls with the square of the distance.
  EXPECT_FLOAT_EQ(agent_level_of_detail(2.0f, 0.5f), 2.0f);
  EXPECT_FLOAT_EQ(agent_level_of_detail(2.0f, 10.0f), 0.2f);
  EXPECT_FLOAT_EQ(agent_visibility_weight(2.0f, 0.5f, false), 2.0f);
  EXPECT_FLOAT_EQ(agent_visibility_weight(2.0f, 3.5f, false), 2.0f / 3.5f);
  EXPECT_FLOAT_EQ(agent_visibility_weight(2.0f, 10.0f, false), 0.2f * 0.35f);
  // The player's own agent and horse never fade.
  EXPECT_FLOAT_EQ(agent_visibility_weight(2.0f, 100.0f, true), 1.0f);
}

TEST(ViewEffects, FlareNeedsTheViewTurnedTowardsTheSun) {
  const vec3 sun(0.0f, 1.0f, 0.0f);
  EXPECT_FLOAT_EQ(flare_alignment(sun, sun), 1.0f);
  // Ninety degrees away: nothing, whatever the intensity.
  EXPECT_FLOAT_EQ(flare_alignment(sun, vec3(1.0f, 0.0f, 0.0f)), 0.0f);
  EXPECT_FLOAT_EQ(flare_brightness(1e6f, 1.5f, 1.0f, flare_alignment(sun, vec3(1.0f, 0.0f, 0.0f))), 0.0f);
  // cos = 0.65: (0.65 - 0.3) / 0.7 = 0.5, squared.
  const vec3 view(std::sqrt(1.0f - 0.65f * 0.65f), 0.65f, 0.0f);
  EXPECT_NEAR(flare_alignment(sun, view), 0.25f, 1e-5f);
  // The fade: 1 - 150 / 300 = 0.5; none at or below 150.
  EXPECT_FLOAT_EQ(flare_brightness(300.0f, 2.0f, 0.5f, 1.0f), 0.5f);
  EXPECT_FLOAT_EQ(flare_brightness(150.0f, 2.0f, 1.0f, 1.0f), 0.0f);
}

// Each frame the flare, 500 from the eye, takes the visibility weight of
// that distance: base / 500 x 3.5 / 500. A base of 1 gives 1.4e-5, which
// draws neither character shadow; a base of 5000 gives 0.07, the simple one.
TEST(ViewEffects, TheFlareTakesTheVisibilityOfItsDistance) {
  if (!g_resource_manager.find_mesh<const mesh>(ruv_string("sample_flare"))) {
    auto flare = std::make_unique<mesh>();
    flare->name = ruv_string("sample_flare");
    test::adopt_resource(g_resource_manager, std::move(flare));
  }
  if (!g_resource_manager.find(material_resource_type_id, ruv_string("flare"))) {
    auto drawn_with = std::make_unique<material>();
    drawn_with->name = ruv_string("flare");
    test::adopt_resource(g_resource_manager, std::move(drawn_with));
  }
  mission m;
  m.weather.sky = -1;
  m.scene = std::make_unique<scene_world>(vec3(-100, -100, -10), vec3(100, 100, 10), 4, 4, 0);
  light& sun = m.scene->create_light();
  sun.type = light_type_directional;
  sun.direction = vec3(0.0f, -0.6f, -0.8f);
  view_effects_inputs in;
  in.screen_width = 1280.0f;
  in.screen_height = 1020.0f;  // base = zoom
  in.detail_option = 0.5f;
  in.pixel_shaders = false;
  const struct {
    float zoom;
    float visibility;
    float detailed;
    float simple;
  } cases[] = {{1.0f, 1.4e-5f, 0.0f, 0.0f}, {5000.0f, 0.07f, 0.0f, 1.0f}};
  for (const auto& c : cases) {
    update_lens_flare(m, frame::identity(), c.zoom, in);
    ASSERT_NE(m.view_effects.flare_entity, nullptr);
    ASSERT_EQ(m.view_effects.flare_entity->get_type_id(), strategic_entity_type);
    const auto& flare = static_cast<const strategic_entity&>(*m.view_effects.flare_entity);
    EXPECT_NEAR(flare.visibility, c.visibility, c.visibility * 1e-4f) << c.zoom;
    EXPECT_EQ(flare.layer_weights[0], c.detailed) << c.zoom;
    EXPECT_EQ(flare.layer_weights[1], c.simple) << c.zoom;
  }
}

// In rain the module's ninth particle system starts at the eye, with three
// particles to emit, once a mission; snow, a dry day and a scene without a
// sky start none.
TEST(ViewEffects, RainStartsItsSystemAtTheEyeOnce) {
  const particle_system_table saved = g_particle_systems;
  if (!g_resource_manager.find_mesh<const mesh>(ruv_string("test_rain_drop"))) {
    auto drop = std::make_unique<mesh>();
    drop->name = ruv_string("test_rain_drop");
    test::adopt_resource(g_resource_manager, std::move(drop));
  }
  g_particle_systems.records.assign(10, particle_system_record{});
  for (particle_system_record& r : g_particle_systems.records) r.mesh_name = ruv_string("test_rain_drop");
  g_particle_systems.records[8].emission_rate = 40.0f;

  const struct {
    std::int32_t weather_kind;  // the mission's precipitation: 1 rain, 2 snow
    bool sky;
    bool started;
  } cases[] = {{1, true, true}, {2, true, false}, {0, true, false}, {1, false, false}};
  for (const auto& c : cases) {
    mission m;
    m.weather.sky = -1;
    m.view_effects.weather_kind = c.weather_kind;
    m.scene = std::make_unique<scene_world>(vec3(-100, -100, -10), vec3(100, 100, 10), 4, 4, 0);
    if (c.sky) m.scene->sky_entity = m.scene->create_entity(strategic_entity_type);
    frame eye = frame::identity();
    eye.origin = vec3(7.0f, -3.0f, 2.5f);
    update_lens_flare(m, eye, 1.0f, view_effects_inputs{});
    update_lens_flare(m, eye, 1.0f, view_effects_inputs{});
    if (!c.started) {
      EXPECT_EQ(m.view_effects.weather_particles, -1) << c.weather_kind << c.sky;
      EXPECT_EQ(m.scene->particle_pool_used, 0) << c.weather_kind << c.sky;
      m.clear();
      continue;
    }
    ASSERT_EQ(m.scene->particle_pool_used, 1);
    ASSERT_EQ(m.view_effects.weather_particles, 0);
    const particle_system_instance& rain = *m.scene->particle_pool[0];
    EXPECT_EQ(rain.psys_index, 8);
    EXPECT_FLOAT_EQ(rain.emission_rate, 40.0f);
    EXPECT_EQ(rain.to_emit, 3);
    EXPECT_EQ(rain.emit_total, 3);
    EXPECT_FLOAT_EQ(rain.local_frame.origin.x, 7.0f);
    EXPECT_FLOAT_EQ(rain.local_frame.origin.y, -3.0f);
    EXPECT_FLOAT_EQ(rain.local_frame.origin.z, 2.5f);
    m.clear();
  }
  g_particle_systems = saved;
}

TEST(ViewEffects, SunIntensityFollowsDaylightOrTheSweep) {
  const struct {
    float intensity;
    bool screen_tested;
    float fraction;
    float hours;
    bool blocked;
    float t;
    float expected;
  } rows[] = {
      // The screen test by day approaches 2 at 10 a second, kept at 1.
      {0.0f, true, 1.0f, 4.0f, false, 0.05f, 0.5f},
      {0.9f, true, 1.0f, 12.0f, false, 0.05f, 1.0f},
      // Before 4 h and from 20 h it fades.
      {1.0f, true, 1.0f, 3.9f, false, 0.05f, 0.5f},
      {1.0f, true, 1.0f, 20.0f, false, 0.05f, 0.5f},
      // A sun hidden on the screen fades by day too.
      {1.0f, true, 0.0f, 12.0f, false, 0.05f, 0.5f},
      // Without the screen test a blocked sweep lowers it 3.5 a second to 0,
      // a clear one raises it.
      {1.0f, false, 1.0f, 12.0f, true, 0.1f, 0.65f},
      {0.2f, false, 1.0f, 12.0f, true, 0.1f, 0.0f},
      {0.2f, false, 1.0f, 2.0f, false, 0.1f, 0.55f},
  };
  for (const auto& r : rows) {
    EXPECT_NEAR(next_flare_intensity(r.intensity, r.screen_tested, r.fraction, is_daylight(r.hours), r.blocked, r.t),
                r.expected, 1e-5f)
        << r.intensity << " " << r.screen_tested << " " << r.hours << " " << r.blocked;
  }
}

TEST(BattleDrawing, TheViewWidgetsPlaceBecomesItsPixels) {
  // The whole interface is the whole buffer; the lower right quarter sits
  // below and right of the middle (interface y grows upwards).
  const view_rectangle all = interface_area_pixels(0.0f, 0.0f, 1.0f, 0.75f, 640, 480);
  EXPECT_EQ(all.x, 0u);
  EXPECT_EQ(all.y, 0u);
  EXPECT_EQ(all.width, 640u);
  EXPECT_EQ(all.height, 480u);
  const view_rectangle corner = interface_area_pixels(0.5f, 0.0f, 0.5f, 0.375f, 640, 480);
  EXPECT_EQ(corner.x, 320u);
  EXPECT_EQ(corner.y, 240u);
  EXPECT_EQ(corner.width, 320u);
  EXPECT_EQ(corner.height, 240u);
  // A widget reaching past the edge is cut at it.
  const view_rectangle past = interface_area_pixels(0.9f, 0.0f, 0.2f, 0.1f, 100, 75);
  EXPECT_EQ(past.x + past.width, 100u);
}

TEST(BattleDrawing, TheViewWindowTakesTheAreasShapeKeepingItsWidth) {
  camera c;
  c.set_perspective(1.5f, 0.75f, 0.1f, 100.0f);
  const float half_width = c.view_right;
  fit_view_window(c, view_rectangle{0, 0, 200, 50, 0.0f, 1.0f});
  EXPECT_FLOAT_EQ(c.view_right, half_width);
  EXPECT_FLOAT_EQ(c.view_top, half_width * 0.25f);
  EXPECT_FLOAT_EQ(c.view_bottom, -half_width * 0.25f);
}

}  // namespace
}  // namespace hm
