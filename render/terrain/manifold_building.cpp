/*
 * Links a ground manifold's faces through shared edges, then fills in each face's neighbours,
 * centre, area and normal and each edge's midpoint. A face's side a→b reuses an earlier face's
 * edge b→a, which is found through per-vertex lists of the edges ending at each vertex.
 */
#include "render/terrain/manifold_building.h"

#include <cmath>

#include "engine/core/log.h"
#include "render/view/message_log.h"

namespace hm {

bool build_collision_manifold(ground_manifold& m, message_log* messages) {
  std::vector<manifold_vertex>& vertices = m.vertices;
  std::vector<manifold_face>& faces = m.faces;
  std::vector<manifold_edge>& edges = m.edges;
  // Edges are rebuilt from nothing on every call.
  edges.clear();
  // Per vertex, the edges ending at it.
  std::vector<std::vector<std::int32_t>> ending(vertices.size());
  bool sound = true;
  const std::int32_t vertex_total = static_cast<std::int32_t>(vertices.size());
  for (std::size_t fi = 0; fi < faces.size(); ++fi) {
    manifold_face& f = faces[fi];
    // Faces with fewer than three vertices get no sides, and faces with more than four are treated
    // as quads of their first four vertices.
    const std::int32_t n = f.vertex_count < 3 ? 0 : (f.vertex_count > 4 ? 4 : f.vertex_count);
    for (std::int32_t k = 0; k < n; ++k) {
      const std::int32_t a = f.vertices[k];
      const std::int32_t b = f.vertices[(k + 1) % n];
      f.edges[k] = -1;
      if (a < 0 || b < 0 || a >= vertex_total || b >= vertex_total) continue;
      std::int32_t found = -1;
      // Looks for the reverse side b→a among the edges ending at a. A side repeated in the same
      // direction is not matched, so it gets a new edge; a degenerate side with a equal to b never
      // matches.
      for (std::int32_t e : ending[static_cast<std::size_t>(a)]) {
        const manifold_edge& edge = edges[static_cast<std::size_t>(e)];
        if (edge.start_vertex == b && edge.end_vertex != b) {
          found = e;
          break;
        }
      }
      if (found >= 0) {
        manifold_edge& edge = edges[static_cast<std::size_t>(found)];
        // A third face on the edge is linked to it but not recorded, so that face's neighbour
        // across the side becomes face_0.
        if (edge.face_count < 2) {
          edge.face_1 = static_cast<std::int32_t>(fi);
          ++edge.face_count;
        }
        f.edges[k] = found;
        continue;
      }
      manifold_edge edge;
      edge.start_vertex = a;
      edge.end_vertex = b;
      edge.face_0 = static_cast<std::int32_t>(fi);
      edge.face_count = 1;
      const std::int32_t index = static_cast<std::int32_t>(edges.size());
      edges.push_back(edge);
      f.edges[k] = index;
      std::vector<std::int32_t>& list = ending[static_cast<std::size_t>(b)];
      // Past 32 edges at a vertex, new edges are still made but cannot be found again, so their
      // reverse sides create separate edges and stay unneighboured.
      if (static_cast<std::int32_t>(list.size()) < manifold_edges_per_vertex) {
        list.push_back(index);
      } else {
        if (sound) {
          const char* warning = "WARNING: neighbour faces exceeds the maximum in manifold";
          if (messages)
            add_message_line_default(*messages, ruv_string(warning));
          else
            log_line(std::string(warning) + "\n");
        }
        sound = false;
      }
    }
  }
  for (std::size_t fi = 0; fi < faces.size(); ++fi) {
    manifold_face& f = faces[fi];
    const std::int32_t n = f.vertex_count < 3 ? 0 : (f.vertex_count > 4 ? 4 : f.vertex_count);
    for (std::int32_t k = 0; k < 4; ++k) {
      f.neighbours[k] = -1;
      f.edge_values[k] = 0.0f;
      if (k >= n || f.edges[k] < 0) continue;
      const manifold_edge& e = edges[static_cast<std::size_t>(f.edges[k])];
      f.neighbours[k] = e.face_0 == static_cast<std::int32_t>(fi) ? e.face_1 : e.face_0;
      // edge_values is 1 across shared sides and 0 on open ones.
      if (f.neighbours[k] >= 0) f.edge_values[k] = 1.0f;
    }
    if (n < 3) continue;
    bool valid = true;
    for (std::int32_t k = 0; k < n; ++k) valid = valid && f.vertices[k] >= 0 && f.vertices[k] < vertex_total;
    if (!valid) continue;
    vec3 centre;
    for (std::int32_t k = 0; k < n; ++k) centre += vertices[static_cast<std::size_t>(f.vertices[k])].position;
    f.centre = centre * (1.0f / static_cast<float>(n));
    const vec3& p0 = vertices[static_cast<std::size_t>(f.vertices[0])].position;
    const vec3& p1 = vertices[static_cast<std::size_t>(f.vertices[1])].position;
    const vec3& p2 = vertices[static_cast<std::size_t>(f.vertices[2])].position;
    const vec3 cross = cross_product(p1 - p0, p2 - p0);
    // For a unit square the two triangles p0 p1 p2 and p0 p2 p3 give 0.5 + 0.5 = 1.
    f.area = cross.length() * 0.5f;
    if (n == 4) {
      const vec3& p3 = vertices[static_cast<std::size_t>(f.vertices[3])].position;
      f.area += cross_product(p2 - p0, p3 - p0).length() * 0.5f;
    }
    // The normal follows only the first triangle's winding.
    f.normal = cross;
    f.normal.normalize();
  }
  for (manifold_edge& e : edges) {
    e.midpoint = (vertices[static_cast<std::size_t>(e.start_vertex)].position + vertices[static_cast<std::size_t>(e.end_vertex)].position) * 0.5f;
  }
  return sound;
}

}  // namespace hm
