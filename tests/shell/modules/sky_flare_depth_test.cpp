// The sun's flare over the OpenGL device, which draws the scene's depth and
// reads it back: the battle of the tests' module tests/modules/sky_effects/
// (its sky and its flare's mesh) seen with the sun in the middle of the view.
// The depth is read as soon as the battle's view is drawn: the interface's
// view, drawn after it, clears the depth, and a copy taken at the frame's end
// showed nothing ever in front of the sun.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/recorded_input.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"
#include "engine/settings/ruv_config.h"
#include "render/entity/entity.h"
#include "render/scene/scene_world.h"
#include "render/scene/strategic_entity.h"
#include "mission/records/mission.h"
#include "module/data/data_files.h"
#include "platform/gpu/gl_system.h"
#include "platform/window/window.h"
#include "render/shadow/render_pass_state.h"
#include "render/shadow/sun_visibility.h"
#include "shell/support/offscreen_game.h"
#include "shell/support/started_game.h"
#include "sky_effects_files.h"

using namespace hm;

namespace {

class SkyFlareDepth : public test::started_game {
 protected:
  static void SetUpTestSuite() {
    home = new test::temp_home();
    test::lay_sky_effects_module(*home);
    platform::set_clock_source(&clock);
    app_timer(app_timer_reset);
    app = test::start_offscreen_gl_game(1024, 768);
    if (!app) return;
    for (int i = 0; i < frames_to_the_first_menu; ++i) frame();
  }
  void SetUp() override {
    if (!app) GTEST_SKIP() << "no OpenGL window on this machine";
  }
};


// The player turns with the mouse until the camera looks at the sun; the
// screen's depth, read back around the sun's pixel, shows nothing in front
// of it (the sky is drawn behind everything), so the flare stays full. A
// wall set up 12 units ahead, across the line to the sun, is drawn into the
// depth: every one of the nine samples lies behind it, the visible fraction
// is 0 and the intensity falls towards 0 at 10 a second, 0.2 a 20 ms frame.
// The wall taken away, it climbs again towards 2 (daylight), kept at 1.
TEST_F(SkyFlareDepth, AWallBetweenTheEyeAndTheSunHidesTheFlareThroughTheDepth) {
  new_game();
  const agent* man = nullptr;
  ASSERT_NO_FATAL_FAILURE(players_man_in_the_first_menus_battle(man));
  mission& m = *current_mission;
  ASSERT_NE(m.view_effects.flare_entity, nullptr);
  const skybox& sky = g_skyboxes[static_cast<std::size_t>(m.weather.sky)];
  const vec3 sun = test::towards_the_sun(sky.latitude, 6);
  // Right and a little up, until the sun is at the middle of the view.
  ASSERT_NO_FATAL_FAILURE(test::turn_towards(*app, m, sun, 0.99f, 12, -2, [] { frame(); }));
  for (int i = 0; i < 3; ++i) frame();
  ASSERT_GT(test::looking_along(m, sun), 0.98f);

  // The screen test ran on the drawn depth: a window of it around the sun.
  const render_pass_state& passes = g_render_pass_state;
  ASSERT_TRUE(passes.view_depth);
  EXPECT_GT(passes.view_depth->window_width, 1) << "the sun is on the picture";
  float fraction = -1.0f;
  ASSERT_TRUE(test_sun_visibility(passes, m.view_effects.flare_entity->frame.origin, fraction));
  EXPECT_FLOAT_EQ(fraction, 1.0f);
  EXPECT_FLOAT_EQ(m.view_effects.flare_intensity, 1.0f);

  // The wall: the module's "sun_screen" (10 x 10, facing along its second
  // axis) 5 ahead of the eye on the line to the sun, facing the eye. The
  // depth test leaves the sun 0.001 of depth, which with the camera's near
  // plane at 0.01 holds what stands nearer than 10 (1 - 0.01 / 5 = 0.998).
  const hm::frame eye = m.view_effects.camera_frame;
  entity* wall = m.scene->create_entity(strategic_entity_type);
  std::unique_ptr<mesh> screen = g_resource_manager.find_mesh<const mesh>(ruv_string("sun_screen"))->create_copy();
  // Seen at every level of detail, as a scene prop's meshes are.
  screen->visibility_mask = 0x1ffffu;
  wall->add_mesh(std::move(screen));
  hm::frame placed = hm::frame::identity();
  placed.origin = eye.origin + sun * 5.0f;
  placed.rot.f = sun;
  placed.rot.u = vec3(0.0f, 0.0f, 1.0f);
  placed.orthonormalize();
  wall->set_frame(placed);
  const float want[] = {0.8f, 0.6f, 0.4f, 0.2f, 0.0f, 0.0f};
  // The frame after the wall comes draws it; the next reads its depth.
  frame();
  float before = m.view_effects.flare_intensity;
  int step = 0;
  for (int i = 0; i < 8 && step < 6; ++i) {
    frame();
    const float now = m.view_effects.flare_intensity;
    if (now == before && step == 0) continue;  // the depth of the frame before the wall
    EXPECT_NEAR(now, want[step], 1e-4f) << "frame " << step;
    ++step;
    before = now;
  }
  EXPECT_EQ(step, 6);
  ASSERT_TRUE(passes.view_depth);
  ASSERT_TRUE(test_sun_visibility(passes, m.view_effects.flare_entity->frame.origin, fraction));
  EXPECT_FLOAT_EQ(fraction, 0.0f);
  // No light from the flare: its colour is black whatever the alignment.
  EXPECT_EQ(m.view_effects.flare_entity->meshes[0]->color, 0xFF000000u);

  // The wall gone, the sun shows again.
  ASSERT_TRUE(m.scene->remove_entity(wall->id));
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_FLOAT_EQ(m.view_effects.flare_intensity, 1.0f);
}

}  // namespace
