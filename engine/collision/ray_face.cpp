/*
 * Intersects rays with single triangles and with the triangle fans of placed faces.
 */
#include "engine/collision/ray_face.h"

#include <cmath>

namespace hm {

float ray_triangle_parameter(const vec3& from, const vec3& d, const vec3& a, const vec3& b, const vec3& c) {
  const vec3 e1 = b - a;
  const vec3 e2 = c - a;
  const vec3 p = cross_product(d, e2);
  const float det = dot_product(e1, p);
  // A near-zero determinant means the ray runs parallel to the triangle's plane.
  if (std::fabs(det) < 1e-12f) return -1.0f;
  const float inverse = 1.0f / det;
  const vec3 s = from - a;
  const float u = dot_product(s, p) * inverse;
  // The 1e-6 margins let hits on an edge or a corner count.
  if (u < -1e-6f || u > 1.0f + 1e-6f) return -1.0f;
  const vec3 q = cross_product(s, e1);
  const float v = dot_product(d, q) * inverse;
  if (v < -1e-6f || u + v > 1.0f + 1e-6f) return -1.0f;
  return dot_product(e2, q) * inverse;
}

float ray_face_parameter(const face& f, const vec3& from, const vec3& d) {
  float best = -1.0f;
  for (int tri = 0; tri + 2 < f.vertex_count; ++tri) {
    const float t = ray_triangle_parameter(from, d, f.vertices[0], f.vertices[tri + 1], f.vertices[tri + 2]);
    // The triangle test can return a negative t for hits behind the start; only t >= 0 is kept,
    // and the smallest wins.
    if (t >= 0.0f && (best < 0.0f || t < best)) best = t;
  }
  return best;
}

}  // namespace hm
