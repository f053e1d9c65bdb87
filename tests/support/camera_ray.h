#pragma once
// The ray through a point of a camera's view window (fractions of its width,
// 0 left, 1 right, and height, 0 top, 1 bottom), as a test aims at what was
// drawn: in perspective it starts at the eye, orthographic rays start on the
// plane of the eye. The direction has unit length.
#include "render/entity/camera.h"

namespace hm::test {

inline void camera_ray(const camera& c, float screen_x, float screen_y, vec3& ray_origin, vec3& ray_direction) {
  const float lx = c.view_left + screen_x * (c.view_right - c.view_left);
  const float ly = c.view_top - screen_y * (c.view_top - c.view_bottom);
  const rotation& r = c.frame.rot;
  if (c.perspective) {
    ray_origin = c.frame.origin;
    ray_direction = get_normalized(lx * r.s + ly * r.f - c.near * r.u);
  } else {
    ray_origin = c.frame.origin + lx * r.s + ly * r.f;
    ray_direction = get_normalized(-r.u);
  }
}

}  // namespace hm::test
