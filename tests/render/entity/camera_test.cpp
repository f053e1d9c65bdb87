/*
 * Checks how a camera builds its six frustum planes in perspective and orthographic mode from its
 * frame's axes, and how spheres are culled against those planes. It also covers the extents
 * set_perspective derives and the world_to_screen mapping, checked against test::camera_ray
 * pointing back at the same world point. The remaining tests cover render_view: its defaults, what
 * clear_meshes keeps and destroy frees, and how rendering a mesh queues the view once through a
 * view_renderer installed with set_view_renderer.
 */
#include "render/entity/camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/resource/material.h"
#include "engine/resource/mesh.h"
#include "engine/resource/records/texture_record.h"
#include "render/entity/render_view.h"
#include "support/camera_ray.h"

namespace hm {
namespace {

void expect_vec(const vec3& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-5f);
  EXPECT_NEAR(v.y, y, 1e-5f);
  EXPECT_NEAR(v.z, z, 1e-5f);
}

// The expected planes are those of a 90 degree window (extents ±1 at distance 1), near 1 and far
// 1000. Each side normal is tilted 45 degrees inward towards -z, hence the 1/√2 components. The
// far normal points back along +z, towards the inside of the frustum.
TEST(camera_test, default_camera_planes) {
  camera c;
  EXPECT_EQ(c.plane_count, 6);
  const float h = 1.0f / std::sqrt(2.0f);
  expect_vec(c.planes[camera::plane_top].normal, 0, -h, -h);
  expect_vec(c.planes[camera::plane_bottom].normal, 0, h, -h);
  expect_vec(c.planes[camera::plane_right].normal, -h, 0, -h);
  expect_vec(c.planes[camera::plane_left].normal, h, 0, -h);
  expect_vec(c.planes[camera::plane_near].point, 0, 0, -1);
  expect_vec(c.planes[camera::plane_near].normal, 0, 0, -1);
  expect_vec(c.planes[camera::plane_far].point, 0, 0, -1000);
  expect_vec(c.planes[camera::plane_far].normal, 0, 0, 1);
}

TEST(camera_test, orthographic_planes_follow_the_axes) {
  camera c;
  // perspective = 0 selects orthographic mode. The side planes then sit at the view extents from
  // the origin along the axes: right at 10 + 4 = 14 and left at 10 − 2 = 8.
  c.perspective = 0;
  c.view_left = -2;
  c.view_right = 4;
  c.view_top = 3;
  c.view_bottom = -1;
  c.frame.origin = vec3(10, 0, 0);
  c.update_frustum_planes();
  expect_vec(c.planes[camera::plane_top].point, 10, 3, 0);
  expect_vec(c.planes[camera::plane_top].normal, 0, -1, 0);
  expect_vec(c.planes[camera::plane_bottom].point, 10, -1, 0);
  expect_vec(c.planes[camera::plane_right].point, 14, 0, 0);
  expect_vec(c.planes[camera::plane_left].point, 8, 0, 0);
  expect_vec(c.planes[camera::plane_left].normal, 1, 0, 0);
}

// The planes follow the frame's axes, not the world's: a camera whose right
// is world y, whose up is world z and whose back is world x (looking down -x)
// from (10, 0, 0).
TEST(camera_test, planes_of_a_turned_camera_follow_its_axes) {
  camera c;
  c.frame.rot.s = vec3(0, 1, 0);
  c.frame.rot.f = vec3(0, 0, 1);
  c.frame.rot.u = vec3(1, 0, 0);
  c.frame.origin = vec3(10, 0, 0);
  c.update_frustum_planes();
  const float h = 1.0f / std::sqrt(2.0f);
  // top: -n up - t back = (-1, 0, -1); right: -n right - r back = (-1, -1, 0).
  expect_vec(c.planes[camera::plane_top].normal, -h, 0, -h);
  expect_vec(c.planes[camera::plane_right].normal, -h, -h, 0);
  // The near point is one unit along -back from the origin, (10 − 1, 0, 0). The far point is 1000
  // units along, 10 − 1000 = −990.
  expect_vec(c.planes[camera::plane_near].point, 9, 0, 0);
  expect_vec(c.planes[camera::plane_near].normal, -1, 0, 0);
  expect_vec(c.planes[camera::plane_far].point, -990, 0, 0);
  expect_vec(c.planes[camera::plane_far].normal, 1, 0, 0);

  c.perspective = 0;
  c.view_left = -2;
  c.view_right = 3;
  c.view_top = 4;
  c.view_bottom = -5;
  c.update_frustum_planes();
  // In orthographic mode the extents are measured along the turned axes. Top lies 4 along up
  // (world z) and right lies 3 along right (world y).
  expect_vec(c.planes[camera::plane_top].point, 10, 0, 4);
  expect_vec(c.planes[camera::plane_top].normal, 0, 0, -1);
  expect_vec(c.planes[camera::plane_right].point, 10, 3, 0);
  expect_vec(c.planes[camera::plane_right].normal, 0, -1, 0);
  expect_vec(c.planes[camera::plane_left].point, 10, -2, 0);
  expect_vec(c.planes[camera::plane_bottom].point, 10, 0, -5);
}

// Culling against each plane of a camera looking down -z from the origin with a
// 90 degree window (extents +-1 at distance 1), near 1, far 100.
TEST(camera_test, sphere_culling_table) {
  camera c;
  c.far = 100.0f;
  // Changing far has no effect until update_frustum_planes rebuilds the planes.
  c.update_frustum_planes();
  struct {
    vec3 centre;
    float radius;
    bool visible;
  } cases[] = {
      {{0, 0, -10}, 0.5f, true},        // inside
      {{0, 0, 5}, 1.0f, false},         // behind the eye
      {{0, 0, -0.5f}, 0.4f, false},     // before the near plane
      {{0, 0, -0.5f}, 0.6f, true},      // straddles the near plane
      {{0, 0, -101}, 0.5f, false},      // past the far plane
      {{0, 0, -100.5f}, 1.0f, true},    // straddles the far plane
      {{0, 20, -10}, 1.0f, false},      // above the top
      {{0, 10.5f, -10}, 1.0f, true},    // straddles the top (0.35 out)
      {{0, -20, -10}, 1.0f, false},     // below the bottom
      {{0, -10.5f, -10}, 1.0f, true},   // straddles the bottom
      {{20, 0, -10}, 1.0f, false},      // right of the right
      {{10.5f, 0, -10}, 1.0f, true},    // straddles the right
      {{-20, 0, -10}, 1.0f, false},     // left of the left
      {{-10.5f, 0, -10}, 1.0f, true},   // straddles the left
      {{0, 0, 3}, 2.5f, false},         // behind the eye, wider than the side distances
  };
  // Worked case for the top plane, normal (0, −h, −h) through the eye: centre (0, 10.5, −10) lies
  // at −10.5h + 10h ≈ −0.35. That is within the radius 1, so the sphere counts as visible.
  for (const auto& k : cases) {
    EXPECT_EQ(c.sphere_visible(k.centre, k.radius), k.visible)
        << k.centre.x << " " << k.centre.y << " " << k.centre.z << " r " << k.radius;
  }
}

// A sphere whose signed distance is exactly −radius still counts as not behind. Any farther out
// and it is culled.
TEST(camera_test, sphere_exactly_at_minus_radius_counts_as_visible) {
  frustum_plane p{vec3(0, 0, 0), vec3(0, 0, 1)};
  EXPECT_TRUE(p.sphere_not_behind(vec3(0, 0, -2), 2.0f));
  EXPECT_FALSE(p.sphere_not_behind(vec3(0, 0, -2.0001f), 2.0f));
}

TEST(camera_test, set_perspective_takes_horizontal_field_of_view_and_height_ratio) {
  camera c;
  // A half angle of atan(0.5) at near 2 gives a half width of 2 × 0.5 = 1, and a height ratio of
  // 0.75 makes the half height 0.75. The near point at −2 shows the planes were rebuilt.
  c.set_perspective(2.0f * std::atan(0.5f), 0.75f, 2.0f, 500.0f);
  EXPECT_NEAR(c.view_right, 1.0f, 1e-6f);
  EXPECT_NEAR(c.view_left, -1.0f, 1e-6f);
  EXPECT_NEAR(c.view_top, 0.75f, 1e-6f);
  EXPECT_NEAR(c.view_bottom, -0.75f, 1e-6f);
  EXPECT_EQ(c.near, 2.0f);
  EXPECT_EQ(c.far, 500.0f);
  expect_vec(c.planes[camera::plane_near].point, 0, 0, -2);
}

TEST(camera_test, world_to_screen_and_back) {
  camera c;
  c.frame.origin = vec3(5, 0, 0);
  c.frame.rotate_x(0.3f);
  c.view_left = -0.5f;  // off-centre window
  c.view_right = 1.5f;
  c.update_frustum_planes();
  float sx = 0, sy = 0;
  const vec3 p = c.frame.transform_point_to_global(vec3(0.5f, 0.25f, -4.0f));
  // Screen x is (window x − left) / (right − left) and screen y is (top − window y) / (top −
  // bottom), so y grows downwards. The window position is the local point divided by its depth:
  // 0.5 / 4 and 0.25 / 4.
  ASSERT_TRUE(c.world_to_screen(p, sx, sy));
  // At depth 4 the local point sits at (0.125, 0.0625) on the near window.
  EXPECT_NEAR(sx, (0.125f + 0.5f) / 2.0f, 1e-5f);
  EXPECT_NEAR(sy, (1.0f - 0.0625f) / 2.0f, 1e-5f);
  vec3 origin, direction;
  test::camera_ray(c, sx, sy, origin, direction);
  const vec3 to_point = get_normalized(p - origin);
  expect_vec(direction, to_point.x, to_point.y, to_point.z);
  // A point behind the eye (local z +1) has no screen position.
  EXPECT_FALSE(c.world_to_screen(c.frame.transform_point_to_global(vec3(0, 0, 1)), sx, sy));

  c.perspective = 0;
  c.update_frustum_planes();
  // In orthographic mode there is no division by depth: x = (0.5 + 0.5) / 2. The ray runs along
  // −u, starting level with the point along s.
  ASSERT_TRUE(c.world_to_screen(p, sx, sy));
  EXPECT_NEAR(sx, (0.5f + 0.5f) / 2.0f, 1e-5f);
  test::camera_ray(c, sx, sy, origin, direction);
  expect_vec(direction, -c.frame.rot.u.x, -c.frame.rot.u.y, -c.frame.rot.u.z);
  EXPECT_NEAR(dot_product(p - origin, c.frame.rot.s), 0.0f, 1e-5f);
}

TEST(render_view_test, construction_values) {
  render_view v;
  EXPECT_EQ(v.view_mask, 1u);
  EXPECT_EQ(v.keep_queued, 1u);
  EXPECT_EQ(v.viewport.max_depth, 1.0f);
  EXPECT_EQ(v.scene_colour.r, 1.0f);
  EXPECT_EQ(v.scene_colour.a, 1.0f);
  EXPECT_EQ(v.camera.plane_count, 6);
  EXPECT_EQ(v.queued, 0);
}

// clear_meshes empties each mesh's points but keeps the mesh objects, and drops target and queued.
// destroy frees the meshes and the sub-view, and releases the render target's in_use count.
TEST(render_view_test, clear_meshes_keeps_meshes_and_destroy_frees_them) {
  render_view v;
  v.meshes.push_back(std::make_unique<mesh>());
  mesh* m = v.meshes.back().get();
  m->add_point(vec3(1, 2, 3));
  v.queued = 1;
  texture t;
  v.target = &t;
  v.clear_meshes();
  ASSERT_EQ(v.meshes.size(), 1u);
  EXPECT_EQ(v.meshes[0].get(), m);
  EXPECT_TRUE(m->points.empty());
  EXPECT_EQ(v.target, nullptr);
  EXPECT_EQ(v.queued, 0);

  texture owned;
  owned.in_use = 1;
  v.render_target = &owned;
  v.sub_view = std::make_unique<render_view>();
  v.destroy();
  EXPECT_TRUE(v.meshes.empty());
  EXPECT_EQ(v.sub_view, nullptr);
  EXPECT_EQ(owned.in_use, 0u);
}

class recording_renderer : public view_renderer {
 public:
  // Queues each view only once, using view.queued as the guard, so the queue's size counts first
  // queuings.
  void queue_object(render_view& view) override {
    if (view.queued) return;
    view.queued = 1;
    queue.push_back(&view);
  }
  mesh& particle_mesh(material&) override { return shared; }
  std::vector<render_view*> queue;
  mesh shared;
};

TEST(render_view_test, meshes_queue_the_view_in_the_installed_renderer) {
  recording_renderer renderer;
  set_view_renderer(&renderer);
  render_view v;
  material mat;
  mesh m;
  m.set_material(&mat);
  m.add_point(vec3(0, 0, 0));
  m.add_point(vec3(1, 0, 0));
  m.add_point(vec3(0, 1, 0));
  for (int i = 0; i < 3; ++i) m.add_vertex(i, 0, 0, 0xFFFFFFFFu, vec3(0, 0, 1));
  m.add_face(0, 1, 2);
  m.visibility_mask = 1;
  // Two renders add two entries to render_list but queue the view once. The renderer is
  // uninstalled and the material detached afterwards, so nothing outlives the locals they point
  // to.
  m.render(v, frame::identity());
  m.render(v, frame::identity());
  EXPECT_EQ(renderer.queue.size(), 1u);
  EXPECT_EQ(v.render_list.size(), 2u);
  EXPECT_EQ(&v.particle_mesh(mat), &renderer.shared);
  set_view_renderer(nullptr);
  m.set_material(nullptr);
}

}  // namespace
}  // namespace hm
