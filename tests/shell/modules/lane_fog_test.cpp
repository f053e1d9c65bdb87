// A module of the tests' own (tests/modules/lane_fog/) played by the running
// game over a recording layer beneath its graphics device: the village walk's
// mission with two more triggers, each run once, that set the fog's distance
// (operation 1798) while the lane is up: one second in, 40 in grey
// (0xFF808080); four seconds in, 25 in the skybox's own fog colour (the
// colour 0).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "mission/records/mission.h"
#include "platform/gpu/null_device.h"
#include "render/scene/scene_world.h"
#include "render/support/recording_device.h"
#include "shell/support/village_visit.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

namespace gpu = platform::gpu;

// The fog one lane draw was made with: the device's fog states and the
// effect's fog parameters as they stood.
struct fog_seen {
  float start = 0.0f, end = 0.0f;
  std::uint32_t colour = 0;
  std::vector<float> effect_start, effect_end, effect_density, effect_colour;
  bool operator==(const fog_seen&) const = default;
};

class LaneFogModule : public test::village_visit {
 protected:
  static void SetUpTestSuite() {
    log = std::make_shared<test::device_log>();
    start_game("lane_fog", {}, std::make_unique<test::recording_system>(log));
  }
  static void TearDownTestSuite() {
    village_visit::TearDownTestSuite();
    log.reset();
  }
  static inline std::shared_ptr<test::device_log> log;

  // Each change of the fog a lane draw was made with, in order, over the first
  // six seconds of the walk.
  static std::vector<fog_seen> fogs_drawn_in_the_lane(test::device_log& log) {
    std::vector<fog_seen> seen;
    log.at_draw = [&](const gpu::device& d) {
      if (d.get_render_state(gpu::render_state::fog_enable) == 0) return;
      fog_seen f;
      f.start = std::bit_cast<float>(d.get_render_state(gpu::render_state::fog_start));
      f.end = std::bit_cast<float>(d.get_render_state(gpu::render_state::fog_end));
      f.colour = d.get_render_state(gpu::render_state::fog_color);
      f.effect_start = log.parameter_values["fFogStart"];
      f.effect_end = log.parameter_values["fFogEnd"];
      f.effect_density = log.parameter_values["fFogDensity"];
      f.effect_colour = log.parameter_values["vFogColor"];
      if (seen.empty() || !(seen.back() == f)) seen.push_back(f);
    };
    for (int i = 0; i < 300; ++i) frame();
    log.at_draw = nullptr;
    return seen;
  }
};

// Worked from the operation: start 1.0, end the distance, the colour given or
// the skybox's (skybox_cloud_1: 4286615712 = 0xFF8090A0); the effect takes
// the same start and end, the density 3 / end (3 / 40 = 0.075, 3 / 25 =
// 0.12) and the colour as four floats of value / 255 with alpha 1.
TEST_F(LaneFogModule, TheFogDistanceSetInTheLaneReachesTheDeviceAsStartEndAndColour) {
  new_game();
  mission* m = enter_from_the_village("Walk through the village");
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->scene, nullptr);
  const std::vector<fog_seen> seen = fogs_drawn_in_the_lane(*log);
  ASSERT_GE(seen.size(), 2u);
  const fog_seen& grey = seen[seen.size() - 2];
  const fog_seen& sky = seen.back();

  struct expected {
    const fog_seen* got;
    float end;
    std::uint32_t colour;
    float density;
  };
  const expected rows[] = {{&grey, 40.0f, 0xFF808080u, 0.075f}, {&sky, 25.0f, 0xFF8090A0u, 0.12f}};
  for (const expected& row : rows) {
    SCOPED_TRACE(row.end);
    const fog_seen& f = *row.got;
    EXPECT_FLOAT_EQ(f.start, 1.0f);
    EXPECT_FLOAT_EQ(f.end, row.end);
    EXPECT_EQ(f.colour, row.colour);
    ASSERT_EQ(f.effect_start.size(), 1u);
    EXPECT_FLOAT_EQ(f.effect_start[0], 1.0f);
    ASSERT_EQ(f.effect_end.size(), 1u);
    EXPECT_FLOAT_EQ(f.effect_end[0], row.end);
    ASSERT_EQ(f.effect_density.size(), 1u);
    EXPECT_FLOAT_EQ(f.effect_density[0], row.density);
    ASSERT_EQ(f.effect_colour.size(), 4u);
    EXPECT_FLOAT_EQ(f.effect_colour[0], static_cast<float>((row.colour >> 16) & 0xFFu) / 255.0f);
    EXPECT_FLOAT_EQ(f.effect_colour[1], static_cast<float>((row.colour >> 8) & 0xFFu) / 255.0f);
    EXPECT_FLOAT_EQ(f.effect_colour[2], static_cast<float>(row.colour & 0xFFu) / 255.0f);
    EXPECT_FLOAT_EQ(f.effect_colour[3], 1.0f);
  }
  // The mission keeps the last distance module code set.
  EXPECT_FLOAT_EQ(m->weather.fog_distance, 25.0f);
}

}  // namespace
