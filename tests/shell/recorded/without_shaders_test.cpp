// data/inputs/village_lane_without_shaders.txt replayed by the running game
// in this process, the game started as the built game starts it for that
// file: the recording's settings (no vertex or pixel shaders) taken before
// the graphics device is made, so the device is made for the fixed-function
// drawing. A recording layer lies beneath the device and looks at every
// draw of the lane as the device receives it.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/recorded_input.h"
#include "engine/resource/mesh.h"
#include "engine/settings/game_options.h"
#include "engine/settings/ruv_config.h"
#include "mission/records/mission.h"
#include "platform/gpu/null_device.h"
#include "render/support/recording_device.h"
#include "render/view/scene_view.h"
#include "screens/mission/mission_screen_window.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

namespace gpu = platform::gpu;

constexpr const char* recording = "village_lane_without_shaders.txt";

// One draw of the lane with the lights on, as the device had it.
struct lit_draw {
  vec3 origin;  // the world transform's origin
  bool enabled[gpu::max_lights] = {};
  gpu::pixel_program* pixel_program = nullptr;
};

class RecordedWithoutShaders : public test::recorded_outcome {
 protected:
  static void SetUpTestSuite() {
    kept_config = new ruv_config(g_ruv_config);
    // The built game takes the recording's settings before it makes its
    // device; so does this start.
    std::ifstream in(std::string(HOOFMARCH_DATA_DIR) + "/inputs/" + recording);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<recorded_input_event> events;
    std::vector<recorded_setting> settings;
    recorded_input_error error;
    ASSERT_TRUE(parse_recorded_input(text.str(), events, settings, error)) << error.message;
    for (const recorded_setting& s : settings) ASSERT_TRUE(set_ruv_config_for_run(g_ruv_config, s.key, s.value));
    log = std::make_shared<test::device_log>();
    start_game(nullptr, {}, std::make_unique<test::recording_system>(log));
  }
  static void TearDownTestSuite() {
    recorded_outcome::TearDownTestSuite();
    log.reset();
    g_ruv_config = *kept_config;
    clear_ruv_config_run_settings();
    delete kept_config;
  }

  static inline ruv_config* kept_config = nullptr;
  static inline std::shared_ptr<test::device_log> log;
};

vec3 world_origin(const std::vector<float>& m) {
  return m.size() == 16 ? vec3(m[12], m[13], m[14]) : vec3();
}

// The lane drawn a second after the player starts up it: the lights the
// device was given for the lane's view, and the state of each draw with the
// lights on.
TEST_F(RecordedWithoutShaders, TheLaneIsLitByTheFixedLightsOfItsViewWithoutPixelPrograms) {
  ASSERT_FALSE(g_scene_view.pixel_shaders) << "no vertex shaders: the device draws without the shader path";
  const int frames_into_the_lane = 50;
  int lane_frames = 0;
  std::vector<mesh_light> view_lights;
  std::map<std::uint32_t, gpu::light_desc> device_lights;  // as that frame set them
  std::vector<lit_draw> draws;
  int unlit_draws_with_program = 0;
  int draws_in_the_lane = 0;
  bool looking = false;
  log->at_draw = [&](const gpu::device& d) {
    if (!looking) return;
    ++draws_in_the_lane;
    if (d.get_render_state(gpu::render_state::lighting) == 0) {
      if (log->pixel_program) ++unlit_draws_with_program;
      return;
    }
    lit_draw draw;
    draw.origin = world_origin(log->transforms[static_cast<int>(gpu::transform_kind::world)]);
    for (std::uint32_t i = 0; i < gpu::max_lights; ++i) draw.enabled[i] = d.light_enabled(i);
    draw.pixel_program = log->pixel_program;
    draws.push_back(draw);
  };
  const bool played = replay(recording, [&] {
    auto* screen = dynamic_cast<mission_screen_window*>(g_window_manager.top());
    looking = false;
    if (!screen || !current_mission) return;
    ++lane_frames;
    if (lane_frames == frames_into_the_lane - 1) {
      // The next frame's draws are looked at, with the view's lights as
      // that frame queued and drew them.
      log->light_slots.clear();
      looking = true;
    } else if (lane_frames == frames_into_the_lane) {
      for (const mesh_light* l : screen->drawing.view.lights) view_lights.push_back(*l);
      device_lights = log->light_slots;
    }
  });
  log->at_draw = nullptr;
  ASSERT_TRUE(played);
  ASSERT_GE(lane_frames, frames_into_the_lane);
  EXPECT_EQ(log->technique_sets, 0) << "no effect technique is ever chosen";
  EXPECT_GT(draws_in_the_lane, 0);
  EXPECT_EQ(unlit_draws_with_program, 0);

  // The view's lights go to the device in their order: the sun first, a
  // directional light along its own (unit) direction; every light in the
  // view's own colour, fully opaque.
  ASSERT_FALSE(view_lights.empty());
  EXPECT_EQ(view_lights[0].type, mesh_light::directional) << "the sun leads the view's lights";
  ASSERT_EQ(device_lights.size(), view_lights.size());
  // Worked from the sample: the lane's morning (hour 6) under a skybox at
  // latitude 45 puts the sun along (cos 45 sin 90, -cos 45 cos 90, -sin 45);
  // the player and the merchant each wear a padded tunic, whose light is
  // coloured (100, 80, 35) x 0.01 and reaches (1 + 0.8 + 0.35) x 10 = 21.5.
  const gpu::light_desc& sun = device_lights[0];
  EXPECT_NEAR(sun.direction[0], 0.70710678f, 1e-5f);
  EXPECT_NEAR(sun.direction[1], 0.0f, 1e-5f);
  EXPECT_NEAR(sun.direction[2], -0.70710678f, 1e-5f);
  int tunic_lights = 0;
  for (const auto& [slot, l] : device_lights) {
    if (l.kind != gpu::light_kind::point) continue;
    ++tunic_lights;
    EXPECT_FLOAT_EQ(l.diffuse[0], 1.0f);
    EXPECT_FLOAT_EQ(l.diffuse[1], 0.8f);
    EXPECT_FLOAT_EQ(l.diffuse[2], 0.35f);
    EXPECT_FLOAT_EQ(l.range, 21.5f);
  }
  EXPECT_EQ(tunic_lights, 2);
  for (std::size_t i = 0; i < view_lights.size(); ++i) {
    SCOPED_TRACE(i);
    const mesh_light& l = view_lights[i];
    const gpu::light_desc& got = device_lights[static_cast<std::uint32_t>(i)];
    const bool directional = l.type == mesh_light::directional;
    EXPECT_EQ(got.kind, directional ? gpu::light_kind::directional : gpu::light_kind::point);
    EXPECT_FLOAT_EQ(got.diffuse[0], l.diffuse.r);
    EXPECT_FLOAT_EQ(got.diffuse[1], l.diffuse.g);
    EXPECT_FLOAT_EQ(got.diffuse[2], l.diffuse.b);
    EXPECT_FLOAT_EQ(got.diffuse[3], 1.0f);
    if (directional) {
      EXPECT_NEAR(std::sqrt(got.direction[0] * got.direction[0] + got.direction[1] * got.direction[1] +
                            got.direction[2] * got.direction[2]),
                  1.0f, 1e-5f);
      EXPECT_FLOAT_EQ(got.direction[2], l.direction.z);
    } else {
      EXPECT_FLOAT_EQ(got.position[0], l.world_position.x);
      EXPECT_FLOAT_EQ(got.position[1], l.world_position.y);
      EXPECT_FLOAT_EQ(got.position[2], l.world_position.z);
      EXPECT_FLOAT_EQ(got.range, l.radius);
    }
  }

  // Every draw with the lights on: no pixel program; each directional light
  // on; a point light on wherever its range reaches past the distance to
  // the drawn mesh's origin (a mesh's batch distance only widens that);
  // no light beyond the view's own ever on.
  ASSERT_FALSE(draws.empty()) << "the lane's ground and men are drawn lit";
  int point_lights_on = 0;
  int point_lights_off = 0;
  for (const lit_draw& draw : draws) {
    EXPECT_EQ(draw.pixel_program, nullptr);
    for (std::size_t i = 0; i < view_lights.size(); ++i) {
      const mesh_light& l = view_lights[i];
      if (l.type == mesh_light::directional) {
        EXPECT_TRUE(draw.enabled[i]) << "light " << i;
      } else if (l.radius > (l.world_position - draw.origin).length()) {
        EXPECT_TRUE(draw.enabled[i]) << "light " << i << " reaches the mesh at " << draw.origin.x << ", "
                                     << draw.origin.y;
        ++point_lights_on;
      } else if (!draw.enabled[i]) {
        ++point_lights_off;
      }
    }
    for (std::size_t i = view_lights.size(); i < gpu::max_lights; ++i) EXPECT_FALSE(draw.enabled[i]) << i;
  }
  EXPECT_GT(point_lights_on, 0) << "the men's own meshes are within their tunics' light";
  EXPECT_GT(point_lights_off, 0) << "the lane's far ground is beyond it";
}

}  // namespace
