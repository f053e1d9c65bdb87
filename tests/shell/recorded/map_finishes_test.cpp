// The world map's finishes asked for on the shader path (map_finishes.h).
#include "map_finishes.h"

using namespace hm;
using namespace hm::test::map_finishes;

namespace {

using MapFinishesWithShaders = MapFinishes<true>;

TEST_F(MapFinishesWithShaders, TheMapAsksForEveryBlendAndTextureGeneration) {
  ASSERT_TRUE(g_scene_view.pixel_shaders);
  expect_every_mode(play());
}

}  // namespace
