/*
 * Reads and writes a manifold's shared vertex list and its indexed polygons, checking every count
 * and index as it reads. Scaling changes only the local vertices, and transform_to_frame rebuilds
 * the placed list from them, so a scale shows in the placed geometry only after the next
 * placement. The bounds are taken over the placed vertices, and the flag setters reach every
 * polygon as well as the base field.
 */
#include "engine/collision/manifold.h"

#include "engine/collision/body_part_io.h"
#include "engine/core/log.h"

namespace hm {

namespace {

// The largest vertex list a record may declare: indices must fit an int.
constexpr std::int32_t max_record_count = 0x7FFFFFFF;

}  // namespace

void manifold::read(stream& s) {
  // Each vertex is three floats (12 bytes in binary, at least 5 in text).
  const std::int32_t vertex_total = body_io::read_count(s, "manifold vertex count", max_record_count, 5);
  vertices.clear();
  vertices.reserve(static_cast<std::size_t>(vertex_total));
  for (std::int32_t i = 0; i < vertex_total; ++i) vertices.push_back(body_io::read_vec3(s));
  // A freshly read record is unplaced: both lists hold the read values until transform_to_frame
  // runs.
  local_vertices = vertices;

  // Each polygon is at least three integers.
  const std::int32_t polygon_total = body_io::read_count(s, "manifold polygon count", max_record_count, 5);
  polygons.clear();
  polygons.reserve(static_cast<std::size_t>(polygon_total));
  for (std::int32_t p = 0; p < polygon_total; ++p) {
    manifold_polygon polygon;
    s.read_int(polygon.code);
    polygon.flags = body_io::read_flags(s);
    // A zero byte minimum skips the size check; the bound of 4 keeps the reads inside
    // vertex_indices.
    polygon.vertex_count = body_io::read_count(s, "manifold polygon vertex count", manifold_polygon::max_vertices, 0);
    for (int k = 0; k < polygon.vertex_count; ++k) {
      std::int32_t index = 0;
      s.read_int(index);
      // Checked against the vertex count just read; with 8 vertices, index 8 is fatal.
      if (index < 0 || index >= vertex_total) body_io::fail_record(s, "manifold vertex index", index);
      polygon.vertex_indices[k] = index;
    }
    polygons.push_back(polygon);
  }
}

void manifold::write(stream& s) const {
  s.write_int(static_cast<std::int32_t>(vertices.size()));
  for (const vec3& v : vertices) body_io::write_vec3(s, v);
  s.write_int(static_cast<std::int32_t>(polygons.size()));
  for (const manifold_polygon& polygon : polygons) {
    s.write_int(polygon.code);
    body_io::write_flags(s, polygon.flags);
    s.write_int(polygon.vertex_count);
    for (int k = 0; k < polygon.vertex_count; ++k) s.write_int(polygon.vertex_indices[k]);
  }
}

void manifold::scale(const vec3& k) {
  for (vec3& v : local_vertices) v = vec3(v.x * k.x, v.y * k.y, v.z * k.z);
}

void manifold::transform_to_frame(const frame& f) {
  // Resizing makes the placed list as long as the local one before each point is written into it.
  vertices.resize(local_vertices.size());
  for (std::size_t i = 0; i < local_vertices.size(); ++i) f.transform_point_to_global(vertices[i], local_vertices[i]);
}

vec3 manifold::get_bounding_min() const {
  // With no vertices the box stays inverted: min 1e6 and max -1e6 on each axis.
  vec3 out(1e6f, 1e6f, 1e6f);
  for (const vec3& v : vertices) vec3_min(out, out, v);
  return out;
}

vec3 manifold::get_bounding_max() const {
  vec3 out(-1e6f, -1e6f, -1e6f);
  for (const vec3& v : vertices) vec3_max(out, out, v);
  return out;
}

void manifold::set_flags(std::uint32_t value) {
  body_part::set_flags(value);
  for (manifold_polygon& polygon : polygons) polygon.flags = value;
}

void manifold::add_flags(std::uint32_t value) {
  body_part::add_flags(value);
  for (manifold_polygon& polygon : polygons) polygon.flags |= value;
}

void manifold::copy_from(const manifold& other) {
  vertices = other.vertices;
  // The local list comes along so a later transform_to_frame has its source.
  local_vertices = other.local_vertices;
  polygons = other.polygons;
  flags = other.flags;
}

}  // namespace hm
