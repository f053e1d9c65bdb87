// Bodies fading out, drawn with shaders (fading_bodies.h).
#include "fading_bodies.h"

#include "render/view/scene_view.h"

using namespace hm;
using namespace hm::test::fading_bodies;

namespace {

using FadingBodiesWithShaders = FadingBodies<true>;

TEST_F(FadingBodiesWithShaders, AFadingBodyIsDrawnBlendedWithItsAlphaInTheMaterialColour) {
  ASSERT_TRUE(g_scene_view.pixel_shaders);
  expect_bodies_drawn_fading(play());
}

}  // namespace
