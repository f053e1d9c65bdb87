#pragma once
// A ground of `triangles` triangles fanned around vertex 0, on a unit circle:
// one vertex that ends as many edges as there are triangles, for the checks of
// a vertex with more edges than it can list.
#include <cmath>
#include <cstddef>

#include "render/scene/ground_manifold.h"

namespace hm::test {

inline ground_manifold fan_around_one_vertex(int triangles) {
  ground_manifold fan;
  fan.vertices.resize(static_cast<std::size_t>(triangles) + 2);
  for (int i = 1; i <= triangles + 1; ++i) {
    const float a = static_cast<float>(i) * 0.15f;
    fan.vertices[static_cast<std::size_t>(i)].position = vec3(std::cos(a), std::sin(a), 0.0f);
  }
  for (int i = 1; i <= triangles; ++i) {
    manifold_face f;
    f.vertex_count = 3;
    f.vertices[0] = 0;
    f.vertices[1] = i;
    f.vertices[2] = i + 1;
    fan.faces.push_back(f);
  }
  return fan;
}

}  // namespace hm::test
