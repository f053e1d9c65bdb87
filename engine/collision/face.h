#pragma once

#include "engine/collision/body_part.h"

namespace hm {

// A convex planar polygon of up to four vertices. It collides one-sided: it
// pushes things out along its normal, (b - a) x (c - b) of its first three
// placed vertices, so counter-clockwise seen from the front faces the front.
class face final : public body_part {
 public:
  static constexpr int max_vertices = 4;

  face() = default;

  int get_type_id() const override { return face_type_id; }
  const char* get_type_name() const override { return "face"; }
  // Record: vertex count (0 to 4; others are fatal), x, y, z per vertex, flags.
  // Only the local vertices are read; the placed ones and the normal wait for
  // transform_to_frame.
  void read(stream& s) override;
  void write(stream& s) const override;
  // A full copy, base fields included.
  std::unique_ptr<body_part> clone() const override;
  // The outline, each vertex pulled to 99 % of its distance from the centroid.
  void render_debug(body_debug_drawer& drawer) const override;
  // An odd count of negative factors turns the face inside out: the stored
  // normal is negated and the vertex order reversed.
  void scale(const vec3& k) override;
  void transform_to_frame(const frame& f) override;
  vec3 get_bounding_min() const override;
  vec3 get_bounding_max() const override;

  // Takes tag, vertex count, local vertices and flags.
  void copy_from(const face& other);

  vec3 vertices[max_vertices];
  vec3 local_vertices[max_vertices];
  vec3 normal;
  std::int32_t vertex_count = 0;
};

// One side of a face's box (axis 0 x, 1 y, 2 z), worked out as
// get_bounding_min and get_bounding_max work it out, lane for lane, but for
// that axis alone: a search over many faces turns most of them away after
// one axis, without a virtual call per corner of the box.
inline void face_box_side(const face& f, int axis, float& lo, float& hi) {
  const auto along = [axis](const vec3& v) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
  lo = f.vertex_count > 0 ? along(f.vertices[0]) : 0.0f;
  hi = lo;
  for (int i = 1; i < f.vertex_count; ++i) {
    const float v = along(f.vertices[i]);
    lo = lo < v ? lo : v;
    hi = hi <= v ? v : hi;
  }
}

// Whether a face's box meets the box from lo to hi (touching counts), as
// comparing get_bounding_min and get_bounding_max with it gives.
inline bool face_box_meets(const face& f, const vec3& lo, const vec3& hi) {
  float a = 0.0f, b = 0.0f;
  face_box_side(f, 0, a, b);
  if (!(a <= hi.x && lo.x <= b)) return false;
  face_box_side(f, 1, a, b);
  if (!(a <= hi.y && lo.y <= b)) return false;
  face_box_side(f, 2, a, b);
  return a <= hi.z && lo.z <= b;
}

}  // namespace hm
