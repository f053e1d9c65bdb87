// A module of the tests' own (tests/modules/sky_effects/) played by the
// running game: the sample with a resource file of its own holding the two
// skies' meshes ("skybox_cloud_1", "skybox_night": a painted wall whose
// material takes a .tga picture) and a material "flare_glow" whose picture
// is a DXT1-compressed .dds; the sun's flare is the sample's own
// ("sample_flare" with the material "flare"). The two pictures
// are written here byte by byte, so what the device holds can be worked out
// by hand. The first menu's battle is fought under a day sky with the
// campaign's clouds at their thickest, so it rains.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/recorded_input.h"
#include "engine/resource/material.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource_file.h"
#include "engine/resource/resource_manager.h"
#include "engine/resource/records/texture_record.h"
#include "engine/device/texture_device.h"
#include "mission/records/mission.h"
#include "campaign/party/campaign_state.h"
#include "campaign/party/party.h"
#include "module/data/data_files.h"
#include "platform/gpu/image_file.h"
#include "render/entity/entity.h"
#include "engine/resource/particle_system.h"
#include "render/scene/scene_world.h"
#include "shell/support/started_game.h"
#include "sky_effects_files.h"

using namespace hm;

namespace {


class SkyEffectsModule : public test::started_game {
 protected:
  static void SetUpTestSuite() {
    start_game(nullptr, test::lay_sky_effects_module);
  }
};

std::vector<std::uint32_t> texels_of(const char* material_name) {
  material* m = g_resource_manager.get_material(ruv_string(material_name));
  if (!m || !m->textures[0]) return {};
  texture& t = *m->textures[0];
  platform::gpu::texture* frame = texture_frame(t, 0);
  std::vector<std::uint32_t> argb;
  if (!frame || frame->read_level(0, argb) != platform::gpu::result::ok) return {};
  return argb;
}

// The weather's sky at the battle's hour (6 after the game's start, dawn)
// is one of the module's two; its mesh travels with the camera, standing up,
// facing the way the camera looks, and both pictures reach the device as
// their bytes say.
TEST_F(SkyEffectsModule, TheSkyTravelsWithTheCameraAndItsPicturesReachTheDeviceAsStored) {
  new_game();
  const agent* man = nullptr;
  ASSERT_NO_FATAL_FAILURE(players_man_in_the_first_menus_battle(man));
  mission& m = *current_mission;
  frame();
  ASSERT_NE(m.scene->sky_entity, nullptr) << "the module has a mesh by the sky's name";
  ASSERT_GE(m.weather.sky, 0);
  const entity& sky = *m.scene->sky_entity;
  ASSERT_EQ(sky.meshes.size(), 1u);
  EXPECT_EQ(std::string(sky.meshes[0]->name.view()), std::string(g_skyboxes[static_cast<std::size_t>(m.weather.sky)].name.view()));
  EXPECT_EQ(sky.meshes[0]->mat, g_resource_manager.get_material(ruv_string("sky_clouds")));

  // At the eye, its up axis the world's, its forward axis the camera's
  // third axis laid flat: (ux, uy, 0) made unit.
  const hm::frame& eye = m.view_effects.camera_frame;
  EXPECT_NEAR((sky.frame.origin - eye.origin).length(), 0.0f, 1e-4f);
  EXPECT_NEAR(sky.frame.rot.u.z, 1.0f, 1e-5f);
  const float flat = std::sqrt(eye.rot.u.x * eye.rot.u.x + eye.rot.u.y * eye.rot.u.y);
  ASSERT_GT(flat, 0.1f);
  EXPECT_NEAR(sky.frame.rot.f.x, eye.rot.u.x / flat, 1e-4f);
  EXPECT_NEAR(sky.frame.rot.f.y, eye.rot.u.y / flat, 1e-4f);
  EXPECT_NEAR(sky.frame.rot.f.z, 0.0f, 1e-5f);
  // side = forward x up.
  EXPECT_NEAR(sky.frame.rot.s.x, eye.rot.u.y / flat, 1e-4f);
  EXPECT_NEAR(sky.frame.rot.s.y, -eye.rot.u.x / flat, 1e-4f);
  // It goes on with the camera, frame after frame.
  frame();
  EXPECT_NEAR((sky.frame.origin - m.view_effects.camera_frame.origin).length(), 0.0f, 1e-4f);

  // The .tga, rows from the top: the file's last row (blue, white) first.
  EXPECT_EQ(texels_of("sky_clouds"), (std::vector<std::uint32_t>{0xFF0000FF, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00}));
  // The DXT1 blocks. Red 0xF800 is (31, 0, 0) in 5:6:5, widened to
  // (255, 0, 0); blue likewise (0, 0, 255). Four colours: the thirds
  // between, (2 x 255 + 0) / 3 = 170 and 255 / 3 = 85, so 0xFFAA0055 and
  // 0xFF5500AA. Three colours: the half, 255 / 2 = 127, so 0xFF7F007F, and
  // index 3 is transparent black.
  const std::uint32_t r = 0xFFFF0000, b = 0xFF0000FF;
  const std::vector<std::uint32_t> rest = {r, r, r, r, b, b, b, b};
  std::vector<std::uint32_t> want = {r, b, 0xFFAA0055, 0xFF5500AA, b, r, 0xFF7F007F, 0x00000000};
  for (int row = 1; row < 4; ++row) want.insert(want.end(), rest.begin(), rest.end());
  EXPECT_EQ(texels_of("flare_glow"), want);
}

// By day, with nothing between the eye and the sun, the flare's intensity
// climbs to full; its mesh is "sample_flare" drawn with "flare", coloured
// (1.1 v, v, 0.8 v) and scaled by (a^2 x 5 + 2) x strength x 50, v and a
// worked here from the camera the game placed.
TEST_F(SkyEffectsModule, TheSunsFlareBrightensByDayAndFollowsTheView) {
  new_game();
  const agent* man = nullptr;
  ASSERT_NO_FATAL_FAILURE(players_man_in_the_first_menus_battle(man));
  mission& m = *current_mission;
  ASSERT_NE(m.view_effects.flare_entity, nullptr) << "the sample has the flare's mesh";
  ASSERT_EQ(m.weather.time_of_day, 6.0f) << "daylight: from 4 up to 20";
  // With the sun off the picture the depth test counts it whole, and the
  // intensity approaches 2 (daylight) at 10 a second: 0.2 in a 20 ms frame,
  // kept at most 1. Where the sun is on the picture and the device keeps no
  // depth, the sweep to the sun raises it by 3.5 a second: 0.07 a frame.
  float before = m.view_effects.flare_intensity;
  for (int i = 0; i < 8; ++i) {
    frame();
    const float now = m.view_effects.flare_intensity;
    const float step = now - before;
    if (before < 1.0f) {
      EXPECT_TRUE(std::fabs(step - std::min(0.2f, 1.0f - before)) < 1e-4f ||
                  std::fabs(step - std::min(0.07f, 1.0f - before)) < 1e-4f)
          << "frame " << i << ": " << before << " -> " << now;
    }
    before = now;
  }
  ASSERT_FLOAT_EQ(m.view_effects.flare_intensity, 1.0f);

  const skybox& sky = g_skyboxes[static_cast<std::size_t>(m.weather.sky)];
  const vec3 sun = test::towards_the_sun(sky.latitude, 6);
  // The player turns with the mouse until he looks well towards the sun.
  ASSERT_NO_FATAL_FAILURE(test::turn_towards(*app, m, sun, 0.65f, 12, 0, [] { frame(); }));
  frame();
  ASSERT_GT(test::looking_along(m, sun), 0.6f);
  const hm::frame& eye = m.view_effects.camera_frame;
  const entity& flare = *m.view_effects.flare_entity;
  // 500 from the eye towards the sun.
  EXPECT_NEAR((flare.frame.origin - (eye.origin + sun * 500.0f)).length(), 0.0f, 0.05f);

  // Alignment with the view (the camera looks down its negated third axis).
  const float cosine = -(sun.x * eye.rot.u.x + sun.y * eye.rot.u.y + sun.z * eye.rot.u.z);
  const float along = std::clamp((cosine - 0.3f) / 0.7f, 0.0f, 1.0f);
  const float a = along * along;
  // Fade 1 - 150 / 10000 = 0.985; ground spec 0 (gray_stone) strength 2.0.
  const float v = 0.985f * 2.0f * 1.0f * a;
  const auto pack = [](float x) { return static_cast<std::uint32_t>(std::clamp(x, 0.0f, 1.0f) * 255.0f + 0.5f); };
  ASSERT_EQ(flare.meshes.size(), 1u);
  const mesh& drawn = *flare.meshes[0];
  EXPECT_EQ(drawn.mat, g_resource_manager.get_material(ruv_string("flare")));
  EXPECT_EQ(drawn.color, 0xFF000000u | pack(1.1f * v) << 16 | pack(v) << 8 | pack(0.8f * v)) << "a " << a;
  // The unit square "sample_flare" (corners at +-0.5) scaled.
  const float size = (a * a * 5.0f + 2.0f) * 2.0f * 50.0f;
  EXPECT_NEAR(drawn.get_points()[2].position.x, 0.5f * size, 1e-3f);
  EXPECT_NEAR(drawn.get_points()[2].position.z, 0.5f * size, 1e-3f);
}

// In rain the view starts the module's particle system 8 at the eye once,
// three particles strong, beside the two falling systems set-up puts over
// the field. Rain takes thick clouds (above 0.6) and damp land: the map's
// noise at (-4, 0) at the game's first hours is 0.93, enough whatever the
// draws (0.2 x 1 + 0.93 > 0.46).
TEST_F(SkyEffectsModule, RainStartsItsSystemAtTheEyeOnce) {
  new_game();
  campaign_state& cs = app->campaign()->state;
  party* p = cs.find_party(cs.player_party);
  ASSERT_NE(p, nullptr);
  p->position = vec3(-4.0f, 0.0f, p->position.z);
  p->map_face = -1;
  app->campaign()->scalars.cloud_amount = 1.0f;
  const agent* man = nullptr;
  ASSERT_NO_FATAL_FAILURE(players_man_in_the_first_menus_battle(man));
  mission& m = *current_mission;
  ASSERT_EQ(m.weather.precipitation, 1) << "rain, not snow: the land there is no snow";
  ASSERT_EQ(m.view_effects.weather_kind, 1);
  ASSERT_GE(m.view_effects.weather_particles, 0);
  const particle_system_instance& rain = *m.scene->particle_pool[static_cast<std::size_t>(m.view_effects.weather_particles)];
  EXPECT_EQ(rain.psys_index, 8);
  EXPECT_EQ(rain.emit_total, 3);
  const int started = m.view_effects.weather_particles;
  const int pool = m.scene->particle_pool_used;
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(m.view_effects.weather_particles, started) << "once a mission";
  EXPECT_EQ(m.scene->particle_pool_used, pool);
}
}  // namespace
