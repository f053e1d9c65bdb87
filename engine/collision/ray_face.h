#pragma once
// Where a ray meets a triangle or a placed face: the ground picks and the
// manifold's ray cast share them.
#include "engine/collision/face.h"

namespace hm {

// Möller-Trumbore: the parameter t of the ray from + t d where it meets the
// triangle a, b, c (from either side), or -1 when it misses.
float ray_triangle_parameter(const vec3& from, const vec3& d, const vec3& a, const vec3& b, const vec3& c);
// The least t >= 0 at which the ray from + t d meets the placed face (its
// fan of triangles), or -1 when it misses.
float ray_face_parameter(const face& f, const vec3& from, const vec3& d);

}  // namespace hm
