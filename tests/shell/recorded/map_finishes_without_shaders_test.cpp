// The world map's finishes asked for on the fixed-function path
// (map_finishes.h).
#include "map_finishes.h"

using namespace hm;
using namespace hm::test::map_finishes;

namespace {

using MapFinishesWithoutShaders = MapFinishes<false>;

// Without shaders the fixed-function stages take the generated coordinates:
// the normal and the reflection through the texture transform that turns
// them into the environment picture's place, the sphere map and the
// position as they are made.
TEST_F(MapFinishesWithoutShaders, TheMapAsksForEveryBlendAndTextureGeneration) {
  ASSERT_FALSE(g_scene_view.pixel_shaders);
  const asked seen = play();
  expect_every_mode(seen);
  const std::set<std::pair<std::uint32_t, std::uint32_t>> sources = {
      {1, 0},
      {gpu::texcoord_sphere_map, 0},
      {gpu::texcoord_camera_space_normal, 2},
      {gpu::texcoord_camera_space_reflection, 2},
      {gpu::texcoord_camera_space_position, 0}};
  for (const auto& source : sources)
    EXPECT_TRUE(seen.coordinate_sources.count(source))
        << "coordinate source " << std::hex << source.first << " with transform " << source.second;
}

}  // namespace
