// Bodies fading out, drawn on the fixed-function path (fading_bodies.h).
#include "fading_bodies.h"

#include "render/view/scene_view.h"

using namespace hm;
using namespace hm::test::fading_bodies;

namespace {

using FadingBodiesWithoutShaders = FadingBodies<false>;

TEST_F(FadingBodiesWithoutShaders, AFadingBodyIsDrawnBlendedWithItsAlphaInTheTextureFactor) {
  ASSERT_FALSE(g_scene_view.pixel_shaders);
  expect_bodies_drawn_fading(play());
}

}  // namespace
