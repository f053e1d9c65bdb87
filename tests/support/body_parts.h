#pragma once
// Collision shapes as the tests build them by hand: a face from its corners,
// a manifold's vertices and polygons, a composite's parts. The program reads
// its shapes from resource files and never builds them so.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>

#include "engine/collision/composite_body.h"
#include "engine/collision/face.h"
#include "engine/collision/manifold.h"
#include "engine/core/log.h"

namespace hm::test {

// A face of the corners (at most four), placed by the identity frame.
inline face make_face(std::initializer_list<vec3> corners) {
  face f;
  if (corners.size() > static_cast<std::size_t>(face::max_vertices)) {
    ruv_error("face built with %d vertices (at most 4)", static_cast<int>(corners.size()));
  }
  for (const vec3& v : corners) f.local_vertices[f.vertex_count++] = v;
  f.transform_to_frame(frame::identity());
  return f;
}
inline std::unique_ptr<face> new_face(std::initializer_list<vec3> corners) {
  return std::make_unique<face>(make_face(corners));
}

// Appends a vertex to both of the manifold's lists; its index.
inline int add_manifold_vertex(manifold& m, const vec3& v) {
  m.vertices.push_back(v);
  m.local_vertices.push_back(v);
  return static_cast<int>(m.vertices.size()) - 1;
}
// Appends a polygon over vertices the manifold has (at most four); its index.
inline int add_manifold_polygon(manifold& m, std::initializer_list<int> indices,
                                std::uint32_t polygon_flags = default_body_part_flags, std::int32_t polygon_tag = -1) {
  if (indices.size() > static_cast<std::size_t>(manifold_polygon::max_vertices)) {
    ruv_error("manifold polygon with %d vertices (at most 4)", static_cast<int>(indices.size()));
  }
  manifold_polygon polygon;
  polygon.flags = polygon_flags;
  polygon.tag = polygon_tag;
  for (int index : indices) {
    if (index < 0 || index >= static_cast<int>(m.vertices.size())) {
      ruv_error("manifold vertex index %d outside its %d vertices", index, static_cast<int>(m.vertices.size()));
    }
    polygon.vertex_indices[polygon.vertex_count++] = index;
  }
  m.polygons.push_back(polygon);
  return static_cast<int>(m.polygons.size()) - 1;
}

// Adds a part to the composite; the part.
inline body_part& add_body_part(composite_body& c, std::unique_ptr<body_part> part) {
  c.parts.push_back(std::move(part));
  return *c.parts.back();
}

}  // namespace hm::test
