// The map's water flows: the open sea drifts slowly on its own, the foam
// runs towards the shore and back at the module's sea speed, the rivers at
// their own speed; the offsets stay within one repeat of the texture.
#include <gtest/gtest.h>

#include "campaign/map/map_scene.h"
#include "engine/resource/mesh.h"
#include "module/base/module_settings.h"

namespace hm {
namespace {

TEST(MapWater, EachWaterFlowsByItsOwnSpeed) {
  g_module_settings.map_sea_speed_x = 0.1f;
  g_module_settings.map_sea_speed_y = 0.2f;
  g_module_settings.map_river_speed_x = 0.3f;
  g_module_settings.map_river_speed_y = 0.4f;
  map_scene scene;
  mesh waters[map_scene::water_flow_count];
  for (int i = 0; i < map_scene::water_flow_count; ++i) scene.water_meshes[static_cast<std::size_t>(i)].push_back(&waters[i]);
  scene.scroll_water(0.5f);
  struct expected_offset {
    const char* what;
    float u, v;
  };
  // Half a second: the sea's v drops by 0.01 (wrapping to 0.99), the foam
  // moves 3 x the sea speed, the reverse foam 2 x it the other way (-0.1 and
  // -0.2 wrap to 0.9 and 0.8), the rivers at their speed.
  const expected_offset expected[] = {
      {"sea", 0.0f, 0.99f}, {"foam", 0.15f, 0.3f}, {"reverse foam", 0.9f, 0.8f}, {"river", 0.15f, 0.2f}};
  for (int i = 0; i < map_scene::water_flow_count; ++i) {
    SCOPED_TRACE(expected[i].what);
    EXPECT_NEAR(waters[i].texture_offset[0], expected[i].u, 1e-5f);
    EXPECT_NEAR(waters[i].texture_offset[1], expected[i].v, 1e-5f);
  }
  g_module_settings = module_settings{};
}

}  // namespace
}  // namespace hm
