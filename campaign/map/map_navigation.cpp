#include "campaign/map/map_navigation.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "campaign/map/path_open_list.h"
#include "engine/core/memory/prefetch.h"

namespace hm {

namespace {

constexpr int water_class = 0;
constexpr int blocking_class = 1;

bool is_bridge(const map_face& f) { return f.terrain == terrain_bridge; }

}  // namespace

float map_edge_cost(int kind_a, int kind_b) {
  const int a = kind_a & 7;
  const int b = kind_b & 7;
  if (a == blocking_class || b == blocking_class) return closed_edge_cost;
  if ((a == water_class) == (b == water_class)) return 2.0f;
  return closed_edge_cost;
}

void label_map_regions(world_map& map) {
  map.faces_changed();
  const int n = map.face_count();
  std::vector<int> root(static_cast<std::size_t>(n));
  std::iota(root.begin(), root.end(), 0);
  auto find = [&root](int x) {
    while (root[static_cast<std::size_t>(x)] != x) {
      root[static_cast<std::size_t>(x)] = root[static_cast<std::size_t>(root[static_cast<std::size_t>(x)])];
      x = root[static_cast<std::size_t>(x)];
    }
    return x;
  };
  for (int f = 0; f < n; ++f) {
    const map_face& face = map.faces[static_cast<std::size_t>(f)];
    if (is_bridge(face)) continue;
    for (int i = 0; i < face.vertex_count; ++i) {
      const int g = face.neighbours[i];
      if (g < 0 || is_bridge(map.faces[static_cast<std::size_t>(g)])) continue;
      if (face.edge_costs[i] >= closed_edge_cost) continue;
      const int a = find(f);
      const int b = find(g);
      if (a != b) root[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
    }
  }
  // Dense numbers in the order of each region's first face.
  std::vector<std::int32_t> number(static_cast<std::size_t>(n), -1);
  std::int32_t next = 0;
  for (int f = 0; f < n; ++f) {
    map_face& face = map.faces[static_cast<std::size_t>(f)];
    face.bridge_regions[0] = face.bridge_regions[1] = -1;
    if (is_bridge(face)) {
      face.region = bridge_region;
      continue;
    }
    const int r = find(f);
    if (number[static_cast<std::size_t>(r)] < 0) number[static_cast<std::size_t>(r)] = next++;
    face.region = number[static_cast<std::size_t>(r)];
  }
  // Each bridge walks its chain of bridge faces depth first for the land it
  // joins.
  std::vector<std::uint8_t> visited(static_cast<std::size_t>(n), 0);
  std::vector<int> stack;
  std::vector<int> touched;
  for (int f = 0; f < n; ++f) {
    map_face& bridge = map.faces[static_cast<std::size_t>(f)];
    if (!is_bridge(bridge)) continue;
    for (const int t : touched) visited[static_cast<std::size_t>(t)] = 0;
    touched.clear();
    stack.assign(1, f);
    visited[static_cast<std::size_t>(f)] = 1;
    touched.push_back(f);
    std::int32_t found[2] = {-1, -1};
    while (!stack.empty() && found[1] < 0) {
      const int b = stack.back();
      stack.pop_back();
      const map_face& bf = map.faces[static_cast<std::size_t>(b)];
      for (int i = 0; i < bf.vertex_count && found[1] < 0; ++i) {
        const int g = bf.neighbours[i];
        if (g < 0) continue;
        const map_face& gf = map.faces[static_cast<std::size_t>(g)];
        if (is_bridge(gf)) {
          if (!visited[static_cast<std::size_t>(g)]) {
            visited[static_cast<std::size_t>(g)] = 1;
            touched.push_back(g);
            stack.push_back(g);
          }
          continue;
        }
        const int c = gf.terrain & 7;
        if (c == water_class || c == blocking_class) continue;
        if (found[0] < 0)
          found[0] = gf.region;
        else if (gf.region != found[0])
          found[1] = gf.region;
      }
    }
    bridge.bridge_regions[0] = found[0];
    bridge.bridge_regions[1] = found[1];
  }
}

void init_map(world_map& map) {
  if (map.navigation_ready) return;
  // At least 32 x 32 cells, and more on a larger map, so that a cell holds
  // a face or two whatever the map's size: a point's face is found by the
  // same few tests on a small map and a large one. The face found is the
  // first of the map's faces holding the point whatever the cells.
  const double per_axis = std::sqrt(static_cast<double>(map.faces.size()) * 0.5);
  const int shift = std::clamp(static_cast<int>(std::ceil(std::log2(std::max(per_axis, 1.0)))), 5, 10);
  map.build_face_grid(shift, shift);
  for (map_face& face : map.faces) {
    for (int i = 0; i < face.vertex_count; ++i) {
      const int g = face.neighbours[i];
      if (g < 0) continue;
      face.edge_costs[i] = map_edge_cost(face.terrain, map.faces[static_cast<std::size_t>(g)].terrain);
    }
  }
  label_map_regions(map);
  map.navigation_ready = true;
}

namespace {

// The distance between two centres, summed as vec3::length sums it.
float centre_distance(const float* a, const float* b) {
  const float x = a[0] - b[0];
  const float y = a[1] - b[1];
  const float z = a[2] - b[2];
  return std::sqrt(x * x + y * y + z * z);
}

// The search's and the walk's copies of the faces as they are now, made
// anew when the faces changed since the last copy (a map whose faces bear
// no stamp is copied every time, as nothing tells when they change). Kept
// out of line: the walks and searches that find the copies good (all but
// the first on a map) then only test the stamps.
[[gnu::noinline]] void copy_faces(world_map& map) {
  map.walk_faces.assign(map.faces.size(), walk_face{});
  for (std::size_t f = 0; f < map.faces.size(); ++f) {
    const map_face& face = map.faces[f];
    walk_face& copy = map.walk_faces[f];
    copy.corner_count = std::clamp(face.vertex_count, 0, map_face::max_vertices);
    copy.terrain = face.terrain;
    for (int i = 0; i < copy.corner_count; ++i) {
      const std::int32_t v = face.vertices[i];
      if (v >= 0 && static_cast<std::size_t>(v) < map.vertices.size()) {
        copy.corners[2 * i] = map.vertices[static_cast<std::size_t>(v)].x;
        copy.corners[2 * i + 1] = map.vertices[static_cast<std::size_t>(v)].y;
      }
      copy.neighbours[i] = face.neighbours[i];
      if (face.edge_costs[i] < 100.0f) copy.walkable_edges |= 1u << i;
    }
  }
  map.path_faces.assign(map.faces.size(), path_face{});
  map.path_costs.clear();
  using cost_row = std::array<float, map_face::max_vertices>;
  std::vector<cost_row>& rows = map.path_costs;
  for (std::size_t f = 0; f < map.faces.size(); ++f) {
    const map_face& face = map.faces[f];
    path_face& copy = map.path_faces[f];
    cost_row row{};
    for (int i = 0; i < std::min(face.vertex_count, map_face::max_vertices); ++i) {
      // A closed edge leads nowhere: the face behind it is not reached
      // through it (it would otherwise end a search at a goal across it).
      if (face.neighbours[i] < 0 || face.edge_costs[i] >= closed_edge_cost) continue;
      copy.neighbours[i] = face.neighbours[i];
      row[static_cast<std::size_t>(i)] = face.edge_costs[i];
    }
    copy.centre[0] = face.centre.x;
    copy.centre[1] = face.centre.y;
    copy.centre[2] = face.centre.z;
    // Neighbouring faces mostly share their row: the last row made is
    // tried first, then the others.
    std::size_t at = rows.size();
    if (!rows.empty() && rows.back() == row) at = rows.size() - 1;
    if (at == rows.size()) at = static_cast<std::size_t>(std::find(rows.begin(), rows.end(), row) - rows.begin());
    if (at == rows.size()) rows.push_back(row);
    copy.costs = static_cast<std::uint32_t>(at);
  }
  map.path_faces_stamp = map.face_stamp;
}

// The two copies are made together, of the same size.
inline void copy_faces_for_movement(world_map& map) {
  if (map.face_stamp != 0 && map.path_faces_stamp == map.face_stamp && map.walk_faces.size() == map.faces.size())
    return;
  copy_faces(map);
}

// Asks for what the search reads of a face it reaches: its centre and mark,
// both ends of them (a face's record may straddle two lines).
void prefetch_path_face(const path_face& f) {
  prefetch_bytes<64>(f.centre);
  prefetch_bytes<64>(reinterpret_cast<const char*>(&f.mark + 1) - 1);
}

}  // namespace

bool search_map_path(world_map& map, int start_face, int goal_face, float goal_x, float goal_y, float key_limit,
                     map_path_result& out) {
  out.faces.clear();
  out.points.clear();
  if (!map.valid_face(start_face) || !map.valid_face(goal_face)) return false;
  copy_faces_for_movement(map);
  map.search_counter += 3;
  if (map.search_counter > 1000000000u) {
    for (path_face& f : map.path_faces) f.mark.stamp = 0;
    map.search_counter = 3;
  }
  const std::uint32_t reached = map.search_counter + 1;
  const std::uint32_t expanded = map.search_counter + 2;
  // The open list keeps its storage from one search to the next: a
  // campaign plans thousands of paths an hour.
  thread_local path_open_list open;
  open.reset(map.path_faces.size() + 1);
  path_face* faces = map.path_faces.data();
  // A small map's faces stay in the processor's nearer caches from one
  // search to the next: only a larger one's are asked for ahead.
  const bool ask_ahead = map.path_faces.size() * sizeof(path_face) > cache_resident_bytes;
  const float* start_centre = faces[start_face].centre;
  const float* goal_centre = faces[goal_face].centre;
  faces[start_face].mark = {reached, -1};
  open.push({0.0f, start_face, 0.0f});
  const path_mark& goal = faces[goal_face].mark;
  while (!open.empty() && goal.stamp <= map.search_counter && open.top().key < key_limit) {
    const open_entry e = open.top();
    open.pop();
    path_face& face = faces[e.face];
    if (face.mark.stamp == expanded) continue;
    const auto& costs = map.path_costs[face.costs];
    for (int i = 0; i < map_face::max_vertices; ++i) {
      const int g = face.neighbours[i];
      if (g < 0) continue;
      path_mark& next = faces[g].mark;
      if (next.stamp > map.search_counter) continue;
      next = {reached, e.face};
      // A face reached is most often expanded a few faces later: its
      // neighbours, wherever they lie on a large map, are asked for now,
      // where its own record is at hand, so that they have come by then.
      if (ask_ahead)
        for (const std::int32_t h : faces[g].neighbours)
          if (h >= 0) prefetch_path_face(faces[h]);
      const float cost = e.g + costs[static_cast<std::size_t>(i)];
      const float from_start = std::max(centre_distance(start_centre, faces[g].centre), 1e-4f);
      const float key = cost * (1.0f + centre_distance(goal_centre, faces[g].centre) / from_start);
      open.push({key, g, cost});
    }
    face.mark.stamp = expanded;
  }
  if (goal.stamp <= map.search_counter) return false;
  thread_local std::vector<int> chain;
  chain.clear();
  for (int f = goal_face; f >= 0 && f != start_face && static_cast<int>(chain.size()) < map_path_chain_limit;
       f = faces[f].mark.parent)
    chain.push_back(f);
  std::reverse(chain.begin(), chain.end());
  if (static_cast<int>(chain.size()) > map_path_limit) chain.resize(map_path_limit);
  // Each crossing is the middle of the edge a face shares with the next, as
  // the walk's copy of the faces gives it; the search read none of these
  // lines, so all of them are asked for at once, and the trips to memory
  // overlap rather than come one by one.
  const walk_face* walks = map.walk_faces.data();
  for (const int f : chain) prefetch_bytes<sizeof(walk_face)>(&walks[f]);
  out.faces.reserve(chain.size());
  out.points.reserve(chain.size() * 2);
  int previous = start_face;
  for (const int f : chain) {
    float x = 0.0f;
    float y = 0.0f;
    const walk_face& from = walks[previous];
    for (int i = 0; i < from.corner_count; ++i) {
      if (from.neighbours[i] != f) continue;
      const int j = i + 1 == from.corner_count ? 0 : i + 1;
      x = (from.corners[2 * i] + from.corners[2 * j]) * 0.5f;
      y = (from.corners[2 * i + 1] + from.corners[2 * j + 1]) * 0.5f;
      break;
    }
    out.faces.push_back(f);
    out.points.push_back(x);
    out.points.push_back(y);
    previous = f;
  }
  if (!out.faces.empty() && out.faces.back() == goal_face) {
    out.points[out.points.size() - 2] = goal_x;
    out.points[out.points.size() - 1] = goal_y;
  }
  return true;
}

bool walk_straight(world_map& map, int start_face, float sx, float sy, int goal_face, float gx, float gy,
                   std::uint32_t terrain_mask, int step_limit) {
  const float dx = gx - sx;
  const float dy = gy - sy;
  if (dx * dx + dy * dy < 0.0001f) return true;
  copy_faces_for_movement(map);
  const walk_face* faces = map.walk_faces.data();
  const int face_count = map.face_count();
  int face = start_face;
  int came_from = -1;
  for (int step = 0; step <= step_limit; ++step) {
    if (face == goal_face) return true;
    if (face < 0 || face >= face_count || step == step_limit) return false;
    const walk_face& f = faces[face];
    int next = -1;
    int crossed = -1;
    for (int i = 0; i < f.corner_count; ++i) {
      if (f.neighbours[i] == came_from && came_from >= 0) continue;
      const float* a = &f.corners[2 * i];
      const float* b = &f.corners[i + 1 == f.corner_count ? 0 : 2 * (i + 1)];
      const float ex = b[0] - a[0];
      const float ey = b[1] - a[1];
      const float den = dx * ey - dy * ex;
      if (std::fabs(den) < 1e-12f) continue;
      // s along the segment, t along the edge.
      const float s = ((a[0] - sx) * ey - (a[1] - sy) * ex) / den;
      const float t = ((a[0] - sx) * dy - (a[1] - sy) * dx) / den;
      if (t <= 0.01f || t >= 0.99f || s < 0.0f || s > 1.0f) continue;
      crossed = i;
      next = f.neighbours[i];
      break;
    }
    if (crossed < 0 || next < 0) return false;
    if ((f.walkable_edges & (1u << crossed)) == 0) return false;
    if (terrain_mask != 0xFFFFFFFFu && (static_cast<std::uint32_t>(faces[next].terrain) & terrain_mask) == 0)
      return false;
    came_from = face;
    face = next;
  }
  return false;
}

}  // namespace hm
