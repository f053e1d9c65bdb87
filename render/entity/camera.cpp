/*
 * Keeps the camera's view volume in step with its settings and tests and projects against it.
 * construct and set_perspective set the view window and distances and then rebuild the six planes.
 * sphere_visible uses those planes as they were last built. world_to_screen reads the frame and
 * view window directly.
 */
#include "render/entity/camera.h"

#include <cmath>

namespace hm {

void camera::construct() {
  frame = hm::frame::identity();
  perspective = 1;
  flip_winding = 0;
  view_left = -1.0f;
  view_right = 1.0f;
  view_top = 1.0f;
  view_bottom = -1.0f;
  near = 1.0f;
  far = 1000.0f;
  update_frustum_planes();
}

// In perspective, the four side planes pass through the eye with normals tilted by the view window
// at the near distance. With near 1 and top 1, the top normal is (0, -1, -1)/√2 in the camera's
// right, up, back axes, a 45° half-angle. Orthographic side planes are shifted along the axes
// instead.
void camera::update_frustum_planes() {
  const vec3& x = frame.rot.s;
  const vec3& y = frame.rot.f;
  const vec3& z = frame.rot.u;
  const vec3& o = frame.origin;
  if (perspective) {
    planes[plane_top] = {o, get_normalized(-near * y - view_top * z)};
    planes[plane_bottom] = {o, get_normalized(near * y + view_bottom * z)};
    planes[plane_right] = {o, get_normalized(-near * x - view_right * z)};
    planes[plane_left] = {o, get_normalized(near * x + view_left * z)};
  } else {
    planes[plane_top] = {o + view_top * y, -y};
    planes[plane_bottom] = {o + view_bottom * y, y};
    planes[plane_right] = {o + view_right * x, -x};
    planes[plane_left] = {o + view_left * x, x};
  }
  // The far plane lies far along the view direction with its normal back towards the eye; the near
  // plane faces away from it.
  planes[plane_far] = {o - far * z, z};
  planes[plane_near] = {o - near * z, -z};
  plane_count = 6;
}

void camera::set_perspective(float field_of_view, float height_to_width, float near_distance, float far_distance) {
  perspective = 1;
  near = near_distance;
  far = far_distance;
  // The view window is measured at the near distance: a field of view of π/2 (t = 1), near 1 and a
  // ratio of 0.75 give left -1, right 1, bottom -0.75, top 0.75.
  const float t = std::tan(field_of_view * 0.5f);
  view_left = -near * t;
  view_right = near * t;
  view_bottom = -near * t * height_to_width;
  view_top = near * t * height_to_width;
  update_frustum_planes();
}

bool camera::sphere_visible(const vec3& centre, float radius) const {
  for (int i = 0; i < plane_count; ++i) {
    if (!planes[i].sphere_not_behind(centre, radius)) return false;
  }
  return true;
}

bool camera::world_to_screen(const vec3& point, float& screen_x, float& screen_y) const {
  const vec3 d = point - frame.origin;
  float lx = dot_product(d, frame.rot.s);
  float ly = dot_product(d, frame.rot.f);
  if (perspective) {
    const float depth = -dot_product(d, frame.rot.u);
    // Written as a negation so a NaN depth is rejected as well.
    if (!(depth > 0.0f)) return false;
    lx *= near / depth;
    ly *= near / depth;
  }
  // A point straight ahead on the axis maps to (0.5, 0.5) for a symmetric window; a zero-width or
  // zero-height window returns false without writing.
  const float width = view_right - view_left;
  const float height = view_top - view_bottom;
  if (width == 0.0f || height == 0.0f) return false;
  screen_x = (lx - view_left) / width;
  screen_y = (view_top - ly) / height;
  return true;
}

}  // namespace hm
