/*
 * Tests a segment against a placed body by switching on its type id. A sphere is tested at the
 * closest point of the segment, and a capsule at the closest points between the segment and its
 * axis. Faces and manifold polygons count as met only when the ray-triangle parameter falls
 * between the endpoints. A composite is tested by recursing over its parts.
 */
#include "engine/collision/ray_body.h"

#include "engine/collision/body_collision.h"
#include "engine/collision/capsule.h"
#include "engine/collision/composite_body.h"
#include "engine/collision/manifold.h"
#include "engine/collision/ray_face.h"
#include "engine/collision/sphere.h"

namespace hm {

namespace {

// The ray starts at a with direction b - a, so t in [0, 1] lies between a and b.
bool within(float t) { return t >= 0.0f && t <= 1.0f; }

bool segment_near_axis(const vec3& a, const vec3& b, const vec3& p1, const vec3& p2, float radius) {
  vec3 on_segment;
  vec3 on_axis;
  closest_points_between_segments(a, b, p1, p2, on_segment, on_axis);
  return (on_segment - on_axis).length_squared() <= radius * radius;
}

}  // namespace

bool segment_meets_body(const body_part& part, const vec3& a, const vec3& b) {
  const vec3 d = b - a;
  switch (part.get_type_id()) {
    case sphere_type_id: {
      const sphere& s = static_cast<const sphere&>(part);
      const float length_squared = d.length_squared();
      // Projects the centre onto the segment, and a zero-length segment tests a alone. For a
      // (0,0,0), b (10,0,0) and centre (5,1,0), t is 0.5 and the squared distance is 1.
      float t = length_squared > 0.0f ? dot_product(s.centre - a, d) / length_squared : 0.0f;
      t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
      return (a + d * t - s.centre).length_squared() <= s.radius * s.radius;
    }
    case capsule_type_id: {
      const capsule& c = static_cast<const capsule&>(part);
      return segment_near_axis(a, b, c.p1, c.p2, c.radius);
    }
    case face_type_id:
      return within(ray_face_parameter(static_cast<const face&>(part), a, d));
    case manifold_type_id: {
      const manifold& m = static_cast<const manifold&>(part);
      const int n = static_cast<int>(m.vertices.size());
      for (const manifold_polygon& polygon : m.polygons) {
        const std::int32_t* v = polygon.vertex_indices;
        // Fans each polygon from its first vertex: a quad gives the triangles 0-1-2 and 0-2-3.
        for (int k = 1; k + 1 < polygon.vertex_count; ++k) {
          // An index outside the placed vertices skips that triangle instead of reading past the
          // list.
          if (v[0] < 0 || v[0] >= n || v[k] < 0 || v[k] >= n || v[k + 1] < 0 || v[k + 1] >= n) continue;
          const vec3& p0 = m.vertices[static_cast<std::size_t>(v[0])];
          const vec3& p1 = m.vertices[static_cast<std::size_t>(v[k])];
          const vec3& p2 = m.vertices[static_cast<std::size_t>(v[k + 1])];
          if (within(ray_triangle_parameter(a, d, p0, p1, p2))) return true;
        }
      }
      return false;
    }
    case composite_body_type_id:
      for (const std::unique_ptr<body_part>& p : static_cast<const composite_body&>(part).parts)
        if (p && segment_meets_body(*p, a, b)) return true;
      return false;
    default:
      return false;
  }
}

}  // namespace hm
