#include "campaign/map/world_map.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_map>

#include "engine/core/log.h"

namespace hm {

namespace {

vec3 vertex_point(const map_vertex& v) { return vec3(v.x, v.y, v.z); }

}  // namespace

void world_map::link_records() {
  edges.clear();
  overfull_edges = 0;
  std::unordered_map<std::uint64_t, std::int32_t> edge_of_pair;
  edge_of_pair.reserve(faces.size() * 2);
  for (int f = 0; f < face_count(); ++f) {
    map_face& face = faces[static_cast<std::size_t>(f)];
    face.id = f;
    const int n = face.vertex_count;
    for (int i = 0; i < map_face::max_vertices; ++i) {
      face.neighbours[i] = -1;
      face.edges[i] = -1;
    }
    for (int i = 0; i < n; ++i) {
      const std::int32_t a = face.vertices[i];
      const std::int32_t b = face.vertices[(i + 1) % n];
      const auto lo = static_cast<std::uint64_t>(static_cast<std::uint32_t>(std::min(a, b)));
      const auto hi = static_cast<std::uint64_t>(static_cast<std::uint32_t>(std::max(a, b)));
      const std::uint64_t key = (lo << 32) | hi;
      auto [it, fresh] = edge_of_pair.try_emplace(key, static_cast<std::int32_t>(edges.size()));
      if (fresh) {
        map_edge e;
        e.vertices[0] = a;
        e.vertices[1] = b;
        edges.push_back(e);
      }
      map_edge& e = edges[static_cast<std::size_t>(it->second)];
      if (e.face_count >= 2) {
        // Edges shared by more than two faces keep their first two.
        ++overfull_edges;
        continue;
      }
      e.faces[e.face_count++] = f;
      face.edges[i] = it->second;
    }
    // Plane and centre from the outline.
    vec3 centre;
    for (int i = 0; i < n; ++i) centre += vertex_point(vertices[static_cast<std::size_t>(face.vertices[i])]);
    if (n > 0) centre = centre * (1.0f / static_cast<float>(n));
    face.centre = centre;
    const vec3 p0 = vertex_point(vertices[static_cast<std::size_t>(face.vertices[0])]);
    const vec3 p1 = vertex_point(vertices[static_cast<std::size_t>(face.vertices[1 % n])]);
    const vec3 p2 = vertex_point(vertices[static_cast<std::size_t>(face.vertices[2 % n])]);
    vec3 normal = cross_product(p1 - p0, p2 - p0);
    if (normal.z < 0.0f) normal = normal * -1.0f;
    if (normal.length_squared() < 1e-20f) normal = vec3(0.0f, 0.0f, 1.0f);
    normal.normalize();
    face.plane_point = p0;
    face.normal = normal;
  }
  if (overfull_edges > 0) log_line("WARNING: neighbour faces exceeds the maximum in manifold\n");
  for (map_face& face : faces) {
    for (int i = 0; i < face.vertex_count; ++i) {
      if (face.edges[i] < 0) continue;
      const map_edge& e = edges[static_cast<std::size_t>(face.edges[i])];
      if (e.face_count == 2) face.neighbours[i] = e.faces[0] == face.id ? e.faces[1] : e.faces[0];
    }
  }
  // A grid built before the faces were linked lists them with their ids now.
  for (grid_face& entry : grid_faces)
    if (valid_face(entry.face)) entry.id = faces[static_cast<std::size_t>(entry.face)].id;
  build_face_boxes();
}

void world_map::extent(float& min_x, float& min_y, float& max_x, float& max_y) const {
  if (vertices.empty()) {
    min_x = min_y = max_x = max_y = 0.0f;
    return;
  }
  min_x = max_x = vertices[0].x;
  min_y = max_y = vertices[0].y;
  for (const map_vertex& v : vertices) {
    min_x = std::min(min_x, v.x);
    max_x = std::max(max_x, v.x);
    min_y = std::min(min_y, v.y);
    max_y = std::max(max_y, v.y);
  }
}

void world_map::build_face_grid(int shift_x, int shift_y) {
  shift_x = std::clamp(shift_x, 0, 10);
  shift_y = std::clamp(shift_y, 0, 10);
  extent(grid_min[0], grid_min[1], grid_max[0], grid_max[1]);
  grid_cells[0] = 1 << shift_x;
  grid_cells[1] = 1 << shift_y;
  for (int a = 0; a < 2; ++a) {
    const float span = std::max(grid_max[a] - grid_min[a], 1e-3f);
    grid_cell[a] = span / static_cast<float>(grid_cells[a]);
  }
  auto cell = [this](float p, int a) {
    const int c = static_cast<int>(std::floor((p - grid_min[a]) / grid_cell[a]));
    return std::clamp(c, 0, grid_cells[a] - 1);
  };
  // The cells each face's box covers, counted first and then filled, so
  // that every cell's faces lie together in the map's order.
  struct box {
    int lo[2];
    int hi[2];
  };
  std::vector<box> boxes(faces.size());
  std::vector<grid_face> entries(faces.size());
  const std::size_t cells = static_cast<std::size_t>(grid_cells[0] * grid_cells[1]);
  grid_first.assign(cells + 1, 0);
  for (std::size_t f = 0; f < faces.size(); ++f) {
    const map_face& face = faces[f];
    grid_face& entry = entries[f];
    entry.face = static_cast<std::int32_t>(f);
    entry.id = face.id;
    entry.corners = std::clamp(face.vertex_count, 0, map_face::max_vertices);
    float lo[2] = {1e30f, 1e30f};
    float hi[2] = {-1e30f, -1e30f};
    for (int i = 0; i < face.vertex_count; ++i) {
      const map_vertex& v = vertices[static_cast<std::size_t>(face.vertices[i])];
      if (i < map_face::max_vertices) {
        entry.xy[2 * i] = v.x;
        entry.xy[2 * i + 1] = v.y;
      }
      lo[0] = std::min(lo[0], v.x);
      lo[1] = std::min(lo[1], v.y);
      hi[0] = std::max(hi[0], v.x);
      hi[1] = std::max(hi[1], v.y);
    }
    box& b = boxes[f];
    for (int a = 0; a < 2; ++a) {
      b.lo[a] = cell(lo[a], a);
      b.hi[a] = cell(hi[a], a);
    }
    for (int cx = b.lo[0]; cx <= b.hi[0]; ++cx)
      for (int cy = b.lo[1]; cy <= b.hi[1]; ++cy) ++grid_first[static_cast<std::size_t>(cx * grid_cells[1] + cy) + 1];
  }
  for (std::size_t c = 0; c < cells; ++c) grid_first[c + 1] += grid_first[c];
  grid_faces.assign(static_cast<std::size_t>(grid_first[cells]), grid_face{});
  std::vector<std::int32_t> filled(grid_first.begin(), grid_first.end() - 1);
  for (std::size_t f = 0; f < faces.size(); ++f) {
    const box& b = boxes[f];
    for (int cx = b.lo[0]; cx <= b.hi[0]; ++cx)
      for (int cy = b.lo[1]; cy <= b.hi[1]; ++cy)
        grid_faces[static_cast<std::size_t>(filled[static_cast<std::size_t>(cx * grid_cells[1] + cy)]++)] = entries[f];
  }
  build_face_boxes();
}

namespace {

// Convex outline in either winding: the point is on one side of every edge.
// Corners come as (x, y) pairs, as the grid keeps them.
bool outline_holds(const float* xy, int n, float x, float y) {
  bool any_pos = false;
  bool any_neg = false;
  for (int i = 0; i < n; ++i) {
    const float* a = xy + 2 * i;
    const float* b = xy + 2 * ((i + 1) % n);
    const float c = (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
    if (c > 0.0f) any_pos = true;
    if (c < 0.0f) any_neg = true;
    if (any_pos && any_neg) return false;
  }
  return true;
}

}  // namespace

namespace {

// The side of a box on which an outline's edge lies, as outline_holds
// computes it in floats for every point of the box: +1 when each point gives
// a cross product above zero, -1 below zero, 0 when the rounding of some
// point could give either or zero. The cross product of a point is affine in
// the point, so its least and greatest values over the box are at corners;
// the rounding of the float sum is within 3u of the sum of its terms' sizes
// (u = 2^-24; 8u taken, and a little more for subnormal results).
int edge_side_over_box(const float* xy, int n, int i, const float lo[2], const float hi[2]) {
  const float* a = xy + 2 * i;
  const float* b = xy + 2 * ((i + 1) % n);
  const float ex = b[0] - a[0];
  const float ey = b[1] - a[1];
  const double max_dx = std::max(std::fabs(static_cast<double>(lo[0]) - a[0]), std::fabs(static_cast<double>(hi[0]) - a[0]));
  const double max_dy = std::max(std::fabs(static_cast<double>(lo[1]) - a[1]), std::fabs(static_cast<double>(hi[1]) - a[1]));
  const double slack = 8.0 * 0x1p-24 * (std::fabs(static_cast<double>(ex)) * max_dy + std::fabs(static_cast<double>(ey)) * max_dx) + 1e-30;
  double least = 0.0;
  double most = 0.0;
  for (int k = 0; k < 4; ++k) {
    const double x = (k & 1) ? hi[0] : lo[0];
    const double y = (k & 2) ? hi[1] : lo[1];
    const double c = static_cast<double>(ex) * (y - a[1]) - static_cast<double>(ey) * (x - a[0]);
    least = k == 0 ? c : std::min(least, c);
    most = k == 0 ? c : std::max(most, c);
  }
  if (least > slack) return 1;
  if (most < -slack) return -1;
  return 0;
}

// Every point of the box lies within the outline (each edge on one side).
bool outline_holds_box(const float* xy, int n, const float lo[2], const float hi[2]) {
  if (n < 3) return false;
  int side = 0;
  for (int i = 0; i < n; ++i) {
    const float* a = xy + 2 * i;
    const float* b = xy + 2 * ((i + 1) % n);
    // An edge of no length gives zero whatever the point.
    if (a[0] == b[0] && a[1] == b[1]) continue;
    const int s = edge_side_over_box(xy, n, i, lo, hi);
    if (s == 0 || (side != 0 && s != side)) return false;
    side = s;
  }
  return side != 0;
}

// No point of the box lies within the outline (edges on both sides).
bool outline_misses_box(const float* xy, int n, const float lo[2], const float hi[2]) {
  bool pos = false;
  bool neg = false;
  for (int i = 0; i < n && !(pos && neg); ++i) {
    const int s = edge_side_over_box(xy, n, i, lo, hi);
    pos = pos || s > 0;
    neg = neg || s < 0;
  }
  return pos && neg;
}

}  // namespace

void world_map::build_face_boxes() {
  faces_changed();
  for (map_face& face : faces) face.grid_box = face_box{};
  if (grid_first.empty()) return;
  // Each face's grid entry, for its corners as the grid keeps them.
  std::vector<const grid_face*> entry_of(faces.size(), nullptr);
  for (const grid_face& e : grid_faces)
    if (valid_face(e.face) && entry_of[static_cast<std::size_t>(e.face)] == nullptr)
      entry_of[static_cast<std::size_t>(e.face)] = &e;
  for (std::size_t f = 0; f < faces.size(); ++f) {
    const grid_face* own = entry_of[f];
    if (own == nullptr || own->id < 0 || own->corners < 3) continue;
    float lo[2] = {own->xy[0], own->xy[1]};
    float hi[2] = {own->xy[0], own->xy[1]};
    float mid[2] = {0.0f, 0.0f};
    for (int i = 0; i < own->corners; ++i)
      for (int a = 0; a < 2; ++a) {
        lo[a] = std::min(lo[a], own->xy[2 * i + a]);
        hi[a] = std::max(hi[a], own->xy[2 * i + a]);
        mid[a] += own->xy[2 * i + a] / static_cast<float>(own->corners);
      }
    // The outline's box shrunk towards its middle until it fits: nearly
    // the whole of a square, less of a triangle.
    for (const float t : {0.998f, 0.9f, 0.7f, 0.5f, 0.35f, 0.25f, 0.15f}) {
      face_box b;
      for (int a = 0; a < 2; ++a) {
        b.lo[a] = mid[a] + t * (lo[a] - mid[a]);
        b.hi[a] = mid[a] + t * (hi[a] - mid[a]);
      }
      if (!(b.lo[0] <= b.hi[0] && b.lo[1] <= b.hi[1]) || b.lo[0] < grid_min[0] || b.hi[0] > grid_max[0] ||
          b.lo[1] < grid_min[1] || b.hi[1] > grid_max[1] || !outline_holds_box(own->xy, own->corners, b.lo, b.hi))
        continue;
      // A point's cell grows with the point, so the box's points fall in
      // the cells from its low corner's to its high corner's.
      bool alone = true;
      const int x1 = grid_column(b.hi[0]);
      const int y1 = grid_row(b.hi[1]);
      for (int cx = grid_column(b.lo[0]); cx <= x1 && alone; ++cx)
        for (int cy = grid_row(b.lo[1]); cy <= y1 && alone; ++cy) {
          const std::size_t cell = static_cast<std::size_t>(cx * grid_cells[1] + cy);
          for (std::int32_t i = grid_first[cell]; i < grid_first[cell + 1] && alone; ++i) {
            const grid_face& other = grid_faces[static_cast<std::size_t>(i)];
            if (other.face == own->face) continue;
            alone = outline_misses_box(other.xy, other.corners, b.lo, b.hi);
          }
        }
      if (alone) {
        faces[f].grid_box = b;
        break;
      }
    }
  }
}

int world_map::grid_column(float x) const {
  return std::clamp(static_cast<int>(std::floor((x - grid_min[0]) / grid_cell[0])), 0, grid_cells[0] - 1);
}

int world_map::grid_row(float y) const {
  return std::clamp(static_cast<int>(std::floor((y - grid_min[1]) / grid_cell[1])), 0, grid_cells[1] - 1);
}

int world_map::find_face_near(int face, float x, float y) const {
  if (valid_face(face)) {
    if (faces[static_cast<std::size_t>(face)].grid_box.holds(x, y)) return face;
  }
  return find_face_at(x, y);
}

int world_map::find_face_at(float x, float y) const {
  if (grid_first.empty() || !std::isfinite(x) || !std::isfinite(y)) return -1;
  if (x < grid_min[0] || x > grid_max[0] || y < grid_min[1] || y > grid_max[1]) return -1;
  const std::size_t cell = static_cast<std::size_t>(grid_column(x) * grid_cells[1] + grid_row(y));
  for (std::int32_t i = grid_first[cell]; i < grid_first[cell + 1]; ++i) {
    const grid_face& entry = grid_faces[static_cast<std::size_t>(i)];
    // A map read anew after the grid was built has other faces: the grid
    // then names none beyond them.
    if (entry.id >= 0 && outline_holds(entry.xy, entry.corners, x, y) && valid_face(entry.face)) return entry.face;
  }
  return -1;
}

float world_map::height_at(int f, float x, float y) const {
  if (!valid_face(f)) return 0.0f;
  const map_face& face = faces[static_cast<std::size_t>(f)];
  return plane_height(face.plane_point, face.normal, x, y);
}

namespace {
// Stamps count up over every map of the process, so that a memo taken on one
// map is never taken for another's.
std::atomic<std::uint32_t> last_face_stamp{0};
}  // namespace

void world_map::faces_changed() {
  do {
    face_stamp = ++last_face_stamp;
  } while (face_stamp == 0);
}

void world_map::remember_face(int f, face_memo& memo) const {
  memo = face_memo{};
  if (!valid_face(f)) return;
  const map_face& face = faces[static_cast<std::size_t>(f)];
  memo.face = f;
  memo.stamp = face_stamp;
  memo.grid_box = face.grid_box;
  memo.terrain = face.terrain;
  memo.self_linked = faces_are_linked(f, f) ? 1 : 0;
  memo.plane_point = face.plane_point;
  memo.normal = face.normal;
}

bool world_map::faces_are_linked(int a, int b) const {
  if (!valid_face(a) || !valid_face(b)) return false;
  auto ids = [this](int f, std::int32_t out[2]) {
    const map_face& face = faces[static_cast<std::size_t>(f)];
    if (face.region == bridge_region) {
      out[0] = face.bridge_regions[0];
      out[1] = face.bridge_regions[1];
    } else {
      out[0] = face.region;
      out[1] = -1;
    }
  };
  std::int32_t ia[2];
  std::int32_t ib[2];
  ids(a, ia);
  ids(b, ib);
  for (const std::int32_t x : ia) {
    if (x < 0) continue;
    for (const std::int32_t y : ib)
      if (x == y) return true;
  }
  return false;
}

}  // namespace hm
