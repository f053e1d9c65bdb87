// The interface's camera: a window the interface's size centred over the
// middle of its space, so that the space's corners land on the back buffer's.
#include <gtest/gtest.h>

#include "render/view/interface_view.h"

namespace hm {
namespace {

TEST(interface_view, corners_of_the_interface_land_on_the_back_buffers) {
  render_view view;
  set_up_interface_view(view, 800, 600);
  const camera& c = view.camera;
  EXPECT_EQ(c.perspective, 0);
  EXPECT_FLOAT_EQ(c.view_left, -0.5f);
  EXPECT_FLOAT_EQ(c.view_right, 0.5f);
  EXPECT_FLOAT_EQ(c.view_bottom, -0.375f);
  EXPECT_FLOAT_EQ(c.view_top, 0.375f);
  EXPECT_EQ(view.viewport.width, 800u);
  EXPECT_EQ(view.viewport.height, 600u);
  // Fractions of the window: x from the left, y from the top.
  struct corner {
    vec3 at;
    float x, y;
  };
  for (const corner& k : {corner{vec3(0, 0, 0), 0.0f, 1.0f}, corner{vec3(1, 0.75f, 0), 1.0f, 0.0f},
                          corner{vec3(0.5f, 0.375f, 0), 0.5f, 0.5f}, corner{vec3(0.25f, 0.75f, 3), 0.25f, 0.0f}}) {
    float x = -1, y = -1;
    ASSERT_TRUE(c.world_to_screen(k.at, x, y));
    EXPECT_NEAR(x, k.x, 1e-6f);
    EXPECT_NEAR(y, k.y, 1e-6f);
  }
  // The middle of the interface is inside the frustum.
  EXPECT_TRUE(c.sphere_visible(vec3(0.5f, 0.375f, 0.0f), 0.01f));
  EXPECT_FALSE(c.sphere_visible(vec3(1.5f, 0.375f, 0.0f), 0.01f));
}

// A view's pixel edges: the corner and the size each to the nearest pixel, an
// exact half going down. In a 1024 x 768 buffer a width of 1905/2048 is 952.5
// pixels (952), a left edge of 1/2048 is 0.5 (0) and of 3/2048 is 1.5 (1); a
// height of 201/2048 is 100.5 rows (100) and, standing on the bottom, its top
// is 667.5 rows down (667).
TEST(interface_view, pixel_edges_round_to_the_nearest_with_a_half_going_down) {
  struct area {
    float x, y, w, h;
    std::uint32_t left, top, width, height;
  };
  const float half_column = 1.0f / 2048.0f;
  for (const area& a : {area{0.0f, 0.0f, 1905 * half_column, 0.75f, 0, 0, 952, 768},
                        area{half_column, 0.0f, 0.5f, 0.75f, 0, 0, 512, 768},
                        area{3 * half_column, 0.0f, 0.5f, 0.75f, 1, 0, 512, 768},
                        area{0.0f, 0.0f, 1.0f, 201 * half_column, 0, 667, 1024, 100},
                        area{0.0f, 0.0f, 1.0f, 0.75f, 0, 0, 1024, 768},
                        area{0.5f, 0.0f, 0.5f, 0.375f, 512, 384, 512, 384}}) {
    const view_rectangle r = interface_area_pixels(a.x, a.y, a.w, a.h, 1024, 768);
    EXPECT_EQ(r.x, a.left) << a.x << " " << a.w;
    EXPECT_EQ(r.y, a.top) << a.y << " " << a.h;
    EXPECT_EQ(r.width, a.width) << a.x << " " << a.w;
    EXPECT_EQ(r.height, a.height) << a.y << " " << a.h;
  }
  // What reaches past an edge is cut at it: left and right, top and bottom.
  const view_rectangle right = interface_area_pixels(0.9f, 0.0f, 0.2f, 0.1f, 100, 75);
  EXPECT_EQ(right.x + right.width, 100u);
  const view_rectangle left = interface_area_pixels(-0.25f, 0.0f, 0.5f, 0.75f, 1024, 768);
  EXPECT_EQ(left.x, 0u);
  EXPECT_EQ(left.width, 256u);
  const view_rectangle top = interface_area_pixels(0.0f, 0.375f, 1.0f, 0.75f, 1024, 768);
  EXPECT_EQ(top.y, 0u);
  EXPECT_EQ(top.height, 384u);
  const view_rectangle bottom = interface_area_pixels(0.0f, -0.375f, 1.0f, 0.75f, 1024, 768);
  EXPECT_EQ(bottom.y, 384u);
  EXPECT_EQ(bottom.height, 384u);
}

}  // namespace
}  // namespace hm
