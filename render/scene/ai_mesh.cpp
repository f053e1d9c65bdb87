/*
 * Holds a navigation graph of vertices, edges and three- or four-cornered faces, and moves it
 * through a stream as three counts, each followed by its records. A read checks every count
 * against the bytes left and every index against the arrays, and leaves the graph empty on any
 * failure. update_faces links edges to the faces that name them, then fills edge midpoints, face
 * normals, areas and centres, then a uniform grid over the faces seen from above. find_face looks
 * a point up in that grid, merging its cell's faces with faces kept for every lookup, and picks
 * among faces whose outline holds the point the one whose plane passes nearest its height; it
 * reads the normals compute_face_normals writes. build_grid_ai_mesh lays a regular quad graph over
 * a height field.
 */
#include "render/scene/ai_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/stream.h"
#include "render/scene/height_field.h"

namespace hm {

void ai_mesh::clear() {
  // Freed, not only emptied: a mission's graph is cleared with the mission,
  // and a large scene's would otherwise stay held until the next one.
  std::vector<ai_mesh_vertex>().swap(vertices);
  std::vector<ai_mesh_edge>().swap(edges);
  std::vector<ai_mesh_face>().swap(faces);
  // The grid is reset too, so its face and vertex counts match the empty arrays and a later
  // find_face does not walk stale cell lists.
  face_grid = ai_mesh_face_grid{};
}

// Returns the new edge's index; its face fields stay as ai_mesh_edge leaves them until
// link_edges_to_faces fills them.
std::int32_t add_ai_mesh_edge(ai_mesh& mesh, std::int32_t a, std::int32_t b) {
  ai_mesh_edge edge;
  edge.vertex_a = a;
  edge.vertex_b = b;
  mesh.edges.push_back(edge);
  return static_cast<std::int32_t>(mesh.edges.size()) - 1;
}

// All four slots are copied whatever the count; a triangle's fourth slot is carried along but
// never read by code that stops at vertex_count.
std::int32_t add_ai_mesh_face(ai_mesh& mesh, std::int32_t count, const std::int32_t (&vertices)[4],
                              const std::int32_t (&edges)[4]) {
  ai_mesh_face face;
  face.vertex_count = count;
  for (int k = 0; k < 4; ++k) {
    face.vertices[k] = vertices[k];
    face.edges[k] = edges[k];
  }
  mesh.faces.push_back(face);
  return static_cast<std::int32_t>(mesh.faces.size()) - 1;
}

// Returns nothing; the new vertex's index is vertices.size() - 1.
void add_ai_mesh_vertex(ai_mesh& mesh, const vec3& position) {
  ai_mesh_vertex v;
  v.position = position;
  mesh.vertices.push_back(v);
}

namespace {

// The count just read, checked against what its records need of the bytes
// left (each record at least `bytes_each` bytes).
bool count_fits(const stream& s, std::int32_t count, std::size_t bytes_each) {
  // Divides rather than multiplies so a huge count cannot overflow: with 100 bytes left and 12
  // bytes a vertex, at most 8 fit, so a count of 9 is rejected, as is any negative count.
  return count >= 0 && static_cast<std::size_t>(count) <= s.unread().size() / bytes_each;
}

}  // namespace

// Starts from an empty graph so nothing from an earlier read survives a failed one.
bool ai_mesh::read(stream& s, const char* source) {
  clear();
  // Every failure goes through here: the partly read arrays are freed, the reason is logged with
  // the source's name, and false is returned.
  auto reject = [this, source](const char* why) {
    clear();
    log_line(std::string("WARNING: navigation graph of ").append(source).append(" is not valid (").append(why).append("); it is left empty\n"));
    return false;
  };
  // An empty stream is an empty graph and succeeds; one to three bytes cannot hold a count and
  // fail.
  if (s.unread().size() < 4) return s.unread().empty() ? true : reject("cut short");
  std::int32_t count = 0;
  s.read_int(count);
  if (!count_fits(s, count, 12)) return reject("vertex count");
  vertices.resize(static_cast<std::size_t>(count));
  for (ai_mesh_vertex& v : vertices) {
    s.read_float(v.position.x);
    s.read_float(v.position.y);
    s.read_float(v.position.z);
  }
  if (s.unread().size() < 4) return reject("cut short");
  s.read_int(count);
  if (!count_fits(s, count, 20)) return reject("edge count");
  edges.resize(static_cast<std::size_t>(count));
  for (ai_mesh_edge& e : edges) {
    s.read_int(e.face_count);
    s.read_int(e.vertex_a);
    s.read_int(e.vertex_b);
    s.read_int(e.face_0);
    s.read_int(e.face_1);
  }
  if (s.unread().size() < 4) return reject("cut short");
  s.read_int(count);
  // The smallest face is a triangle: its count, three corners, three edges and the region, 32
  // bytes.
  if (!count_fits(s, count, 4 + 4 * 3 * 2 + 4)) return reject("face count");
  faces.resize(static_cast<std::size_t>(count));
  for (ai_mesh_face& f : faces) {
    s.read_int(f.vertex_count);
    // Checked before the corners are read, since the face holds only four slots and a count of 5
    // would write past them.
    if (f.vertex_count < 3 || f.vertex_count > 4) return reject("a face's corner count");
    // Each corner costs a vertex index and an edge index (8 bytes), plus 4 for the region; a
    // triangle needs 28 bytes after its count.
    if (s.unread().size() < static_cast<std::size_t>(f.vertex_count) * 8 + 4) return reject("cut short");
    for (std::int32_t k = 0; k < f.vertex_count; ++k) s.read_int(f.vertices[k]);
    for (std::int32_t k = 0; k < f.vertex_count; ++k) s.read_int(f.edges[k]);
    s.read_int(f.region);
  }
  // Indices are checked only after all arrays are read, so an edge may name a face that appears
  // later in the stream.
  const auto vertex_ok = [this](std::int32_t i) { return i >= 0 && i < static_cast<std::int32_t>(vertices.size()); };
  const auto edge_ok = [this](std::int32_t i) { return i >= 0 && i < static_cast<std::int32_t>(edges.size()); };
  // ai_mesh_no_face and -1 both read as an empty face slot.
  const auto face_ok = [this](std::int32_t i) {
    return i == ai_mesh_no_face || i == -1 || (i >= 0 && i < static_cast<std::int32_t>(faces.size()));
  };
  for (const ai_mesh_edge& e : edges) {
    if (!vertex_ok(e.vertex_a) || !vertex_ok(e.vertex_b)) return reject("an edge's vertex");
    // face_count may not exceed the two face slots an edge has.
    if (!face_ok(e.face_0) || !face_ok(e.face_1) || e.face_count < 0 || e.face_count > 2) {
      return reject("an edge's faces");
    }
  }
  for (const ai_mesh_face& f : faces) {
    for (std::int32_t k = 0; k < f.vertex_count; ++k) {
      if (!vertex_ok(f.vertices[k]) || !edge_ok(f.edges[k])) return reject("a face's corner");
    }
  }
  return true;
}

// Lays out the same records, in the same order, that read expects.
void ai_mesh::write(stream& s) const {
  s.write_int(static_cast<std::int32_t>(vertices.size()));
  for (const ai_mesh_vertex& v : vertices) {
    s.write_float(v.position.x);
    s.write_float(v.position.y);
    s.write_float(v.position.z);
  }
  s.write_int(static_cast<std::int32_t>(edges.size()));
  for (const ai_mesh_edge& e : edges) {
    s.write_int(e.face_count);
    s.write_int(e.vertex_a);
    s.write_int(e.vertex_b);
    s.write_int(e.face_0);
    s.write_int(e.face_1);
  }
  s.write_int(static_cast<std::int32_t>(faces.size()));
  for (const ai_mesh_face& f : faces) {
    // Clamped to the four slots so the loops never read past them; a count outside 3 to 4 still
    // makes a stream read rejects.
    const std::int32_t n = f.vertex_count < 0 ? 0 : (f.vertex_count > 4 ? 4 : f.vertex_count);
    s.write_int(n);
    for (std::int32_t k = 0; k < n; ++k) s.write_int(f.vertices[k]);
    for (std::int32_t k = 0; k < n; ++k) s.write_int(f.edges[k]);
    s.write_int(f.region);
  }
}

// Rebuilds each edge's face slots from the faces, in face order; slots beyond an edge's new
// face_count keep whatever they held. Returns false when a face names an edge out of range or an
// edge would get a third face.
bool ai_mesh::link_edges_to_faces() {
  bool sound = true;
  for (ai_mesh_edge& e : edges) e.face_count = 0;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    const ai_mesh_face& f = faces[i];
    const std::int32_t n = f.vertex_count < 0 ? 0 : (f.vertex_count > 4 ? 4 : f.vertex_count);
    for (std::int32_t k = 0; k < n; ++k) {
      const std::int32_t e = f.edges[k];
      if (e < 0 || e >= static_cast<std::int32_t>(edges.size())) {
        sound = false;
        continue;
      }
      ai_mesh_edge& edge = edges[static_cast<std::size_t>(e)];
      // An edge has room for two faces; a third is not recorded.
      if (edge.face_count >= 2) {
        sound = false;
        continue;
      }
      (edge.face_count == 0 ? edge.face_0 : edge.face_1) = static_cast<std::int32_t>(i);
      ++edge.face_count;
    }
  }
  return sound;
}

// The normal comes from the first three corners, so it is exact only for a flat face; a failed
// face gets (0, 1, 0) and keeps its old area and centre.
void ai_mesh::compute_face_normals() {
  const std::int32_t count = static_cast<std::int32_t>(vertices.size());
  for (ai_mesh_face& f : faces) {
    const std::int32_t n = f.vertex_count < 0 ? 0 : (f.vertex_count > 4 ? 4 : f.vertex_count);
    bool ok = n >= 3;
    for (std::int32_t k = 0; k < n; ++k) ok = ok && f.vertices[k] >= 0 && f.vertices[k] < count;
    if (!ok) {
      f.normal = vec3(0.0f, 1.0f, 0.0f);
      continue;
    }
    const vec3& a = vertices[static_cast<std::size_t>(f.vertices[0])].position;
    const vec3& b = vertices[static_cast<std::size_t>(f.vertices[1])].position;
    const vec3& c = vertices[static_cast<std::size_t>(f.vertices[2])].position;
    vec3 cross = cross_product(b - a, c - a);
    f.area = cross.length() * 0.5f;
    vec3 centre;
    for (std::int32_t k = 0; k < n; ++k) centre += vertices[static_cast<std::size_t>(f.vertices[k])].position;
    f.centre = centre * (1.0f / static_cast<float>(n));
    // A quad's area is that of the triangles (a, b, c) and (a, c, d), which holds for a convex
    // quad.
    if (n == 4) {
      const vec3& d = vertices[static_cast<std::size_t>(f.vertices[3])].position;
      f.area += cross_product(c - a, d - a).length() * 0.5f;
    }
    cross.normalize();
    f.normal = cross;
  }
}

// The order matters: grid building reads the face counts and corners as they stand, and lookups
// read the normals written just before. Edges with a corner out of range keep their old midpoint.
void ai_mesh::update_faces() {
  link_edges_to_faces();
  const std::int32_t count = static_cast<std::int32_t>(vertices.size());
  for (ai_mesh_edge& e : edges) {
    if (e.vertex_a < 0 || e.vertex_a >= count || e.vertex_b < 0 || e.vertex_b >= count) continue;
    e.midpoint = (vertices[static_cast<std::size_t>(e.vertex_a)].position +
                  vertices[static_cast<std::size_t>(e.vertex_b)].position) *
                 0.5f;
  }
  compute_face_normals();
  build_face_grid();
}

// Solves normal · (p - a) = 0 for z at the point's x and y, through the first corner a. A face
// with normal (0, 0, 1) gives a.z everywhere; a nearly vertical one (|normal.z| below 1e-6) also
// gives a.z. The face index is not checked.
float ai_mesh::face_height(std::int32_t face, const vec3& point) const {
  const ai_mesh_face& f = faces[static_cast<std::size_t>(face)];
  const vec3& a = vertices[static_cast<std::size_t>(f.vertices[0])].position;
  if (std::fabs(f.normal.z) < 1e-6f) return a.z;
  return a.z - (f.normal.x * (point.x - a.x) + f.normal.y * (point.y - a.y)) / f.normal.z;
}

// Tests in the x-y plane only: the point must lie on the same side of every edge, which accepts
// either winding of a convex outline. Edges whose line passes through the point are skipped, so a
// point on the border counts as inside.
bool ai_mesh::face_holds(std::int32_t face, const vec3& point) const {
  const ai_mesh_face& f = faces[static_cast<std::size_t>(face)];
  if (f.vertex_count < 3 || f.vertex_count > 4) return false;
  const std::int32_t count = static_cast<std::int32_t>(vertices.size());
  float side_sign = 0.0f;
  for (std::int32_t k = 0; k < f.vertex_count; ++k) {
    const std::int32_t ia = f.vertices[k];
    const std::int32_t ib = f.vertices[(k + 1) % f.vertex_count];
    if (ia < 0 || ia >= count || ib < 0 || ib >= count) return false;
    const vec3& a = vertices[static_cast<std::size_t>(ia)].position;
    const vec3& b = vertices[static_cast<std::size_t>(ib)].position;
    const float side = (b.x - a.x) * (point.y - a.y) - (b.y - a.y) * (point.x - a.x);
    if (side == 0.0f) continue;
    if (side_sign == 0.0f) side_sign = side;
    else if ((side > 0.0f) != (side_sign > 0.0f)) return false;
  }
  return true;
}

// Of the faces holding the point, takes the one whose plane is nearest in height; with the strict
// comparison a tie keeps the lower index.
std::int32_t ai_mesh::find_face_by_scan(const vec3& point) const {
  std::int32_t best = -1;
  float best_gap = 0.0f;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    if (!face_holds(static_cast<std::int32_t>(i), point)) continue;
    const float gap = std::fabs(face_height(static_cast<std::int32_t>(i), point) - point.z);
    if (best < 0 || gap < best_gap) {
      best = static_cast<std::int32_t>(i);
      best_gap = gap;
    }
  }
  return best;
}

namespace {

// A face's box seen from above, with a margin that keeps every point the side
// test (in floats) takes for inside within it; `bounded` is false when no box
// can: corners off the finite numbers or nearly in a line, where rounding lets
// points far along that line pass.
struct face_box {
  double min_x = 0.0, min_y = 0.0, max_x = 0.0, max_y = 0.0;
  bool bounded = false;
};

// The caller has already checked the corner count and that every corner names a vertex.
face_box box_of_face(const ai_mesh& mesh, const ai_mesh_face& f) {
  face_box box;
  const vec3* corner[4] = {};
  for (std::int32_t k = 0; k < f.vertex_count; ++k) {
    const vec3& p = mesh.vertices[static_cast<std::size_t>(f.vertices[k])].position;
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return box;
    corner[k] = &p;
  }
  box.min_x = box.max_x = corner[0]->x;
  box.min_y = box.max_y = corner[0]->y;
  for (std::int32_t k = 1; k < f.vertex_count; ++k) {
    box.min_x = std::min<double>(box.min_x, corner[k]->x);
    box.max_x = std::max<double>(box.max_x, corner[k]->x);
    box.min_y = std::min<double>(box.min_y, corner[k]->y);
    box.max_y = std::max<double>(box.max_y, corner[k]->y);
  }
  const double extent = std::max(box.max_x - box.min_x, box.max_y - box.min_y);
  // The widest triangle of three corners, against the box: a sliver's is tiny.
  double widest = 0.0;
  for (std::int32_t i = 0; i < f.vertex_count; ++i) {
    for (std::int32_t j = i + 1; j < f.vertex_count; ++j) {
      for (std::int32_t k = j + 1; k < f.vertex_count; ++k) {
        const double ux = double(corner[j]->x) - corner[i]->x, uy = double(corner[j]->y) - corner[i]->y;
        const double vx = double(corner[k]->x) - corner[i]->x, vy = double(corner[k]->y) - corner[i]->y;
        widest = std::max(widest, std::fabs(ux * vy - uy * vx));
      }
    }
  }
  // Example: a box 10 wide needs a widest doubled triangle area above 0.1; a sliver below that
  // goes on the everywhere list.
  if (!(extent > 0.0) || widest <= 1e-3 * extent * extent) return box;
  const double reach = std::max({std::fabs(box.min_x), std::fabs(box.max_x), std::fabs(box.min_y), std::fabs(box.max_y)});
  // Example: extent 10 with a corner 1000 from the origin gives a margin of 0.001 + 0.01 + 0.1 =
  // 0.111.
  const double margin = 1e-3 + 1e-3 * extent + 1e-4 * reach;
  box.min_x -= margin;
  box.min_y -= margin;
  box.max_x += margin;
  box.max_y += margin;
  box.bounded = true;
  return box;
}

// Faces filling more cells than this are tried everywhere instead.
constexpr std::int64_t most_cells_per_face = 256;

}  // namespace

void ai_mesh::build_face_grid() {
  ai_mesh_face_grid& g = face_grid;
  g = ai_mesh_face_grid{};
  // The counts are recorded so find_face can tell the grid was built for other arrays and scan
  // instead.
  g.face_count = static_cast<std::int32_t>(faces.size());
  g.vertex_count = static_cast<std::int32_t>(vertices.size());
  const std::int32_t count = g.vertex_count;
  std::vector<face_box> boxes(faces.size());
  std::vector<std::int32_t> gridded;
  double lo_x = 0.0, lo_y = 0.0, hi_x = 0.0, hi_y = 0.0, extents = 0.0;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    const ai_mesh_face& f = faces[i];
    // A face with a corner count out of range or a corner naming no vertex
    // never holds a point.
    if (f.vertex_count < 3 || f.vertex_count > 4) continue;
    bool named = true;
    for (std::int32_t k = 0; k < f.vertex_count; ++k) named = named && f.vertices[k] >= 0 && f.vertices[k] < count;
    if (!named) continue;
    boxes[i] = box_of_face(*this, f);
    const face_box& b = boxes[i];
    if (!b.bounded) {
      g.everywhere.push_back(static_cast<std::int32_t>(i));
      continue;
    }
    if (gridded.empty()) {
      lo_x = b.min_x, lo_y = b.min_y, hi_x = b.max_x, hi_y = b.max_y;
    } else {
      lo_x = std::min(lo_x, b.min_x), lo_y = std::min(lo_y, b.min_y);
      hi_x = std::max(hi_x, b.max_x), hi_y = std::max(hi_y, b.max_y);
    }
    extents += std::max(b.max_x - b.min_x, b.max_y - b.min_y);
    gridded.push_back(static_cast<std::int32_t>(i));
  }
  // No face was gridded, so cell_start holds just the single zero an empty prefix sum has.
  if (gridded.empty()) {
    g.cell_start.assign(1, 0);
    return;
  }
  // Cells about a face wide, and not many more cells than faces.
  const double n = static_cast<double>(gridded.size());
  const double width = hi_x - lo_x, height = hi_y - lo_y;
  // Example: 100 faces each 2 wide spread over 100 by 100 give max(2, 10) = 10, so 11 by 11 = 121
  // cells, under the 464 allowed.
  double size = std::max(extents / n, std::sqrt(width * height / n));
  if (!std::isfinite(size) || !(size > 0.0)) size = 1.0;
  const double most_cells = 4.0 * n + 64.0;
  while ((std::floor(width / size) + 1.0) * (std::floor(height / size) + 1.0) > most_cells) size *= 1.5;
  // Kept in doubles: a face's box and a point inside it then fall in cells
  // found by the same sums, and the box's cells always hold the point's.
  g.min_x = lo_x;
  g.min_y = lo_y;
  g.cell_size = size;
  // The added 1 gives the box's far edge (width / size a whole number) a cell of its own.
  g.cells_x = static_cast<std::int32_t>(std::floor(width / size)) + 1;
  g.cells_y = static_cast<std::int32_t>(std::floor(height / size)) + 1;
  // Cell spans per face, counted first so that each cell's list is laid out
  // in one pass in face order.
  struct span {
    std::int32_t x0, y0, x1, y1;
  };
  std::vector<span> spans(gridded.size());
  std::vector<std::int32_t> counts(static_cast<std::size_t>(g.cells_x) * static_cast<std::size_t>(g.cells_y) + 1, 0);
  std::vector<std::int32_t> listed;
  for (std::size_t k = 0; k < gridded.size(); ++k) {
    const face_box& b = boxes[static_cast<std::size_t>(gridded[k])];
    span& s = spans[k];
    s.x0 = std::clamp(static_cast<std::int32_t>(std::floor((b.min_x - g.min_x) / g.cell_size)), 0, g.cells_x - 1);
    s.x1 = std::clamp(static_cast<std::int32_t>(std::floor((b.max_x - g.min_x) / g.cell_size)), 0, g.cells_x - 1);
    s.y0 = std::clamp(static_cast<std::int32_t>(std::floor((b.min_y - g.min_y) / g.cell_size)), 0, g.cells_y - 1);
    s.y1 = std::clamp(static_cast<std::int32_t>(std::floor((b.max_y - g.min_y) / g.cell_size)), 0, g.cells_y - 1);
    // The face goes to the everywhere list, and x1 = x0 - 1 empties its span so the second pass
    // places it in no cell.
    if (std::int64_t(s.x1 - s.x0 + 1) * (s.y1 - s.y0 + 1) > most_cells_per_face) {
      g.everywhere.push_back(gridded[k]);
      s.x1 = s.x0 - 1;
      continue;
    }
    for (std::int32_t y = s.y0; y <= s.y1; ++y)
      for (std::int32_t x = s.x0; x <= s.x1; ++x) ++counts[static_cast<std::size_t>(y * g.cells_x + x)];
  }
  // Unbounded faces were added in face order but oversized ones after them, so sorting restores
  // the ascending order the merge in find_face needs.
  std::sort(g.everywhere.begin(), g.everywhere.end());
  g.cell_start.assign(counts.size(), 0);
  // counts has one slot more than there are cells, so cell c's faces run from cell_start[c] to
  // cell_start[c + 1].
  for (std::size_t c = 1; c < counts.size(); ++c) g.cell_start[c] = g.cell_start[c - 1] + counts[c - 1];
  g.cell_faces.resize(static_cast<std::size_t>(g.cell_start.back()));
  // One write cursor per cell; faces are placed in gridded order, which is ascending, so each
  // cell's list is sorted.
  std::vector<std::int32_t> next(g.cell_start.begin(), g.cell_start.end() - 1);
  for (std::size_t k = 0; k < gridded.size(); ++k) {
    const span& s = spans[k];
    for (std::int32_t y = s.y0; y <= s.y1; ++y)
      for (std::int32_t x = s.x0; x <= s.x1; ++x)
        g.cell_faces[static_cast<std::size_t>(next[static_cast<std::size_t>(y * g.cells_x + x)]++)] = gridded[k];
  }
}

std::int32_t ai_mesh::find_face(const vec3& point) const {
  const ai_mesh_face_grid& g = face_grid;
  if (g.face_count != static_cast<std::int32_t>(faces.size()) ||
      g.vertex_count != static_cast<std::int32_t>(vertices.size()) || !std::isfinite(point.x) ||
      !std::isfinite(point.y)) {
    return find_face_by_scan(point);
  }
  // The cell's faces and the faces tried everywhere, merged in face order, so
  // that ties fall as they do in the full scan.
  const std::int32_t* cell = nullptr;
  const std::int32_t* cell_end = nullptr;
  const double cx = std::floor((double(point.x) - g.min_x) / g.cell_size);
  const double cy = std::floor((double(point.y) - g.min_y) / g.cell_size);
  // A point outside the grid lies outside every gridded face's widened box, so only the everywhere
  // faces are tried.
  if (cx >= 0.0 && cx < g.cells_x && cy >= 0.0 && cy < g.cells_y) {
    const std::size_t c = static_cast<std::size_t>(cy) * static_cast<std::size_t>(g.cells_x) + static_cast<std::size_t>(cx);
    cell = g.cell_faces.data() + g.cell_start[c];
    cell_end = g.cell_faces.data() + g.cell_start[c + 1];
  }
  const std::int32_t* wide = g.everywhere.data();
  const std::int32_t* wide_end = wide + g.everywhere.size();
  std::int32_t best = -1;
  float best_gap = 0.0f;
  while (cell != cell_end || wide != wide_end) {
    std::int32_t i;
    if (wide == wide_end || (cell != cell_end && *cell < *wide)) i = *cell++;
    else i = *wide++;
    if (!face_holds(i, point)) continue;
    const float gap = std::fabs(face_height(i, point) - point.z);
    if (best < 0 || gap < best_gap) {
      best = i;
      best_gap = gap;
    }
  }
  return best;
}

// Leaves 12 samples of border on each side: 200 samples at step 8 give (200 - 24) / 8 = 22
// vertices, at samples 12, 20, ..., 180, each 0.4 above the field's height.
void build_grid_ai_mesh(ai_mesh& mesh, const height_field& field, std::int32_t step) {
  mesh.clear();
  if (step < 1) return;
  const std::int32_t nx = field.sample_count_x >= 24 ? (field.sample_count_x - 24) / step : 0;
  const std::int32_t ny = field.sample_count_y >= 24 ? (field.sample_count_y - 24) / step : 0;
  if (nx < 1 || ny < 1) return;
  for (std::int32_t y = 0; y < ny; ++y) {
    for (std::int32_t x = 0; x < nx; ++x) {
      const std::int32_t gx = step * x + 12;
      const std::int32_t gy = step * y + 12;
      add_ai_mesh_vertex(mesh, vec3(static_cast<float>(gx) * field.cell_size, static_cast<float>(gy) * field.cell_size,
                                    field.sample(gx, gy).height + 0.4f));
    }
  }
  // Edges are numbered row by row: first the (nx - 1) x ny along x, then the nx x (ny - 1) along
  // y.
  for (std::int32_t y = 0; y < ny; ++y) {
    for (std::int32_t x = 0; x + 1 < nx; ++x) add_ai_mesh_edge(mesh, y * nx + x, y * nx + x + 1);
  }
  for (std::int32_t y = 0; y + 1 < ny; ++y) {
    for (std::int32_t x = 0; x < nx; ++x) add_ai_mesh_edge(mesh, y * nx + x, (y + 1) * nx + x);
  }
  const std::int32_t x_edges = (nx - 1) * ny;
  // With x in the outer loop, the face of cell (x, y) gets index x x (ny - 1) + y.
  for (std::int32_t x = 0; x + 1 < nx; ++x) {
    for (std::int32_t y = 0; y + 1 < ny; ++y) {
      const std::int32_t corners[4] = {y * nx + x, y * nx + x + 1, (y + 1) * nx + x + 1, (y + 1) * nx + x};
      // Side k runs from corner k to corner k + 1: bottom, right, top and left.
      const std::int32_t sides[4] = {y * (nx - 1) + x, x_edges + y * nx + x + 1, (y + 1) * (nx - 1) + x,
                                     x_edges + y * nx + x};
      add_ai_mesh_face(mesh, 4, corners, sides);
    }
  }
  mesh.link_edges_to_faces();
  mesh.build_face_grid();
}

}  // namespace hm
