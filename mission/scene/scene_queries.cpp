/*
 * Answers the geometric questions the mission puts to its scene: which grid cells and collision
 * faces a segment crosses, whether a segment clears the ground grid and those faces, which face
 * and height lie under a point, how lights fall on a point with shadows, and which navigation face
 * holds a point. collect_segment_cells steps through the cells along the segment's x-y projection,
 * query_collision_faces merges those cells' faces into one ordered list without repeats, and
 * sweep_capsule_against_scene tests the ground grid first and then those faces. The lighting calls
 * pass scene_light_at a shadow callback built on the sweep. Navigation searches mark faces with a
 * running stamp that the caller keeps, so each face is visited once per search.
 */
#include "mission/scene/scene_queries.h"

#include <algorithm>
#include <cmath>

#include "engine/collision/body_collision.h"
#include "engine/collision/capsule.h"
#include "engine/collision/face.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "render/scene/light.h"
#include "render/scene/scene_world.h"
#include "render/scene/ai_mesh.h"
#include "render/scene/height_field.h"

namespace hm {

namespace {

// Whether a coordinate lies within a face's box along one axis (0 x, 1 y),
// so that a ground search turns most faces of a cell away after their x.
bool within_face_box(const face& f, int axis, float p) {
  // The box sides come from face_box_side. A point on a side counts as inside, and a coordinate
  // that is not a number also passes, because both comparisons are false.
  float lo = 0.0f, hi = 0.0f;
  face_box_side(f, axis, lo, hi);
  return !(p < lo || p > hi);
}

// far_away marks an axis that never reaches a boundary: a finite segment ends before it, so the
// walk loops stop choosing that axis.
constexpr float far_away = 1e10f;
// The running stamp starts over above this value, well below the int32 ceiling, so adding 3 to it
// never overflows.
constexpr std::int32_t stamp_limit = 1000000000;

float axis_component(const vec3& v, int axis) { return axis == 0 ? v.x : v.y; }

// One axis of a cell walk: the step, the distance between boundaries and the
// distance to the next one.
struct axis_walk {
  int step = 1;
  float delta = far_away;
  float next = far_away;
};

// 2-D: whether p lies on the inner side of every edge of a counter-clockwise
// outline.
template <class Corner>
bool outline_contains(int count, Corner corner, const vec3& p) {
  // Fewer than three corners enclose nothing. A point exactly on an edge gives a cross product of
  // zero and counts as inside.
  if (count < 3) return false;
  for (int i = 0; i < count; ++i) {
    const vec3 a = corner(i);
    const vec3 b = corner((i + 1) % count);
    // The cross product is negative when the point lies to the right of edge a→b, which is outside
    // a counter-clockwise outline. For example, edge (0,0)→(1,0) and point (0.5,−0.1) give
    // 1·(−0.1) − 0·0.5 = −0.1, so the result is false.
    if ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) < 0.0f) return false;
  }
  return true;
}

}  // namespace

bool polygon_contains_point(const face& f, float x, float y) {
  // The count is clamped to max_vertices so that a larger vertex_count never reads past the corner
  // array.
  return outline_contains(std::min(f.vertex_count, face::max_vertices), [&f](int i) { return f.vertices[i]; },
                          vec3(x, y, 0.0f));
}

float plane_height_at(const face& f, float x, float y) {
  const vec3& v = f.vertices[0];
  if (f.normal.z == 0.0f) return v.z;
  // Solves normal·(p − v) = 0 for z at (x, y), taking the first corner as v.
  return v.z - ((x - v.x) * f.normal.x + (y - v.y) * f.normal.y) / f.normal.z;
}

void collect_segment_cells(const scene_world& scene, const vec3& from, const vec3& to, std::vector<grid_cell>& out) {
  out.clear();
  float ux = to.x - from.x;
  float uy = to.y - from.y;
  const float length = std::sqrt(ux * ux + uy * uy);
  // isfinite also fails for not-a-number, so a segment with any such coordinate yields only its
  // start cell.
  if (!std::isfinite(length)) {
    // A segment without a finite end has no cells to walk beyond its start.
    out.push_back(grid_cell{scene.cell_of(from.x, 0), scene.cell_of(from.y, 1)});
    return;
  }
  if (length > 0.0f) {
    ux /= length;
    uy /= length;
  } else {
    // A zero-length segment still needs a unit direction for the per-axis setup. The loop below
    // never runs, because no boundary lies before length 0, so only the start cell is listed.
    ux = 0.0f;
    uy = 1.0f;
  }
  const float u[2] = {ux, uy};
  const int counts[2] = {scene.cells_x, scene.cells_y};
  int cell[2];
  axis_walk walk[2];
  for (int axis = 0; axis < 2; ++axis) {
    const float c = scene.cell_size[axis];
    const float p = axis_component(from, axis);
    const float lo = scene.bounds_min[axis];
    const float hi = scene.bounds_max[axis];
    const float speed = std::fabs(u[axis]);
    const bool up = u[axis] > 0.0f;
    axis_walk& w = walk[axis];
    w.step = up ? 1 : -1;
    // delta is the distance along the segment between two boundaries of this axis, c / |u|. An
    // axis the segment does not move along, or one with a cell size of zero, never steps.
    w.delta = speed > 0.0f && c > 0.0f ? std::fabs(c / u[axis]) : far_away;
    // floor((p - min) / c) + 1 held to the grid, as the scene files parts.
    cell[axis] = scene.cell_of(p, axis);
    if (!(speed > 0.0f) || !(c > 0.0f)) {
      w.next = far_away;
    } else if (p < lo) {
      w.next = up ? (lo - p) / speed : far_away;
    } else if (p > hi) {
      w.next = up ? far_away : (p - hi) / speed;
    } else {
      // Inside the grid, fmod gives the offset into the current cell. With lo 0, c 10, p 23 and u
      // 1, into is 3, so the first crossing is 7 away; moving down, it would be 3 away.
      const float into = std::fmod(p - lo, c);
      w.next = (up ? c - into : into) / speed;
    }
  }
  out.push_back(grid_cell{cell[0], cell[1]});
  float t = 0.0f;
  // Each pass steps the axis whose next boundary comes first, with y chosen on a tie, until
  // neither boundary lies before the segment's end.
  while (walk[0].next + t < length || walk[1].next + t < length) {
    const int axis = walk[1].next <= walk[0].next ? 1 : 0;
    const int other = 1 - axis;
    const float step_t = walk[axis].next;
    // Once a step lands on a border cell, that axis stops because its next distance is set to
    // far_away below. The walk therefore never leaves the grid, and the clamp only guards the
    // index.
    cell[axis] = std::clamp(cell[axis] + walk[axis].step, 0, counts[axis] - 1);
    out.push_back(grid_cell{cell[0], cell[1]});
    // The other axis's distance shrinks by the step just taken, while the stepped axis starts
    // again from a full delta.
    walk[other].next -= step_t;
    t += step_t;
    const bool border = cell[axis] == 0 || cell[axis] == counts[axis] - 1;
    walk[axis].next = border ? far_away : walk[axis].delta;
  }
}

// Both the list and cell.bodies must already be in ascending scene_order. The two-pointer merge
// keeps that order and relies on each face having its own scene_order.
void merge_face_lists(const scene_cell& cell, std::uint32_t exclusion_mask, std::vector<body_part*>& list) {
  // The merge writes into a list kept between calls and swaps it in, so a
  // query over many cells does not allocate once per cell.
  thread_local std::vector<body_part*> merged;
  merged.clear();
  merged.reserve(list.size() + cell.bodies.size());
  std::size_t i = 0;
  for (body_part* p : cell.bodies) {
    // Only the faces: the spheres and capsules of loose items are not walls.
    if (p->get_type_id() != face_type_id || (p->flags & exclusion_mask) != 0) continue;
    while (i < list.size() && list[i]->scene_order < p->scene_order) merged.push_back(list[i++]);
    if (i < list.size() && list[i] == p) ++i;
    merged.push_back(p);
  }
  merged.insert(merged.end(), list.begin() + static_cast<std::ptrdiff_t>(i), list.end());
  // After the swap, the thread-local vector holds the list's old storage. The two buffers trade
  // places on each call and both keep their capacity.
  list.swap(merged);
}

void query_collision_faces(const scene_world& scene, const vec3& from, const vec3& to, std::uint32_t exclusion_mask,
                           std::vector<body_part*>& out) {
  // The thread-local cell list is reused by every call on one thread. out grows cell by cell and
  // stays in scene order.
  out.clear();
  thread_local std::vector<grid_cell> cells;
  collect_segment_cells(scene, from, to, cells);
  for (const grid_cell& c : cells) merge_face_lists(scene.cell_at(c.x, c.y), exclusion_mask, out);
}

bool walk_segment(const height_field& ground, const vec3& from, const vec3& to) {
  const float c = ground.cell_size;
  // A ground grid with no usable cell size or no samples blocks nothing.
  if (!(c > 0.0f) || ground.sample_count_x <= 0 || ground.sample_count_y <= 0) return true;
  const float lo[2] = {ground.bounds[0], ground.bounds[1]};
  const float hi[2] = {lo[0] + static_cast<float>(ground.sample_count_x) * c,
                       lo[1] + static_cast<float>(ground.sample_count_y) * c};
  vec3 d = to - from;
  const float length = d.length();
  if (!(length > 0.0f)) return true;
  d *= 1.0f / length;
  // Clips the segment to the grid's x-y box. entry and exit are distances along the 3-D unit
  // direction at which the segment is inside both slabs; an axis with no movement either lies
  // within its slab or misses the grid entirely.
  float entry = 0.0f;
  float exit = length;
  for (int axis = 0; axis < 2; ++axis) {
    const float p = axis_component(from, axis);
    const float v = axis_component(d, axis);
    if (v == 0.0f) {
      if (p < lo[axis] || p > hi[axis]) return true;
      continue;
    }
    float t0 = (lo[axis] - p) / v;
    float t1 = (hi[axis] - p) / v;
    if (t0 > t1) std::swap(t0, t1);
    entry = std::max(entry, t0);
    exit = std::min(exit, t1);
  }
  // When entry reaches exit, the clipped interval is empty and the segment misses the grid.
  if (entry >= exit) return true;
  const vec3 p = from + d * entry;
  const vec3 q = from + d * exit;
  float hx = q.x - p.x;
  float hy = q.y - p.y;
  const float run = std::sqrt(hx * hx + hy * hy);
  // A horizontal run too long to walk counts as blocked. A vertical segment crosses no cell edge
  // and counts as free.
  if (run > 1e10f) return false;
  if (!(run > 0.0f)) return true;
  hx /= run;
  hy /= run;
  const float h[2] = {hx, hy};
  const float start[2] = {p.x, p.y};
  int cell[2];
  axis_walk walk[2];
  for (int axis = 0; axis < 2; ++axis) {
    axis_walk& w = walk[axis];
    const float offset = start[axis] - lo[axis];
    // floor keeps into within [0, c). For example, c 2 and offset 3 give cell 1 and into 1, so
    // when moving +x the first crossing lies 1/|hx| away.
    cell[axis] = static_cast<int>(std::floor(offset / c));
    w.step = h[axis] > 0.0f ? 1 : -1;
    if (h[axis] == 0.0f) {
      // 1e9 keeps an axis with no horizontal movement from being chosen while the run is shorter
      // than that.
      w.delta = 1e9f;
      w.next = 1e9f;
      continue;
    }
    w.delta = std::fabs(c / h[axis]);
    const float into = offset - std::floor(offset / c) * c;
    w.next = (h[axis] > 0.0f ? c - into : into) / std::fabs(h[axis]);
  }
  const auto height_at = [&ground](int x, int y) { return ground.sample(x, y).height; };
  float t = 0.0f;
  // t measures horizontal distance from the clipped start p, not from `from`.
  while (walk[0].next + t < run || walk[1].next + t < run) {
    const int axis = walk[1].next <= walk[0].next ? 1 : 0;
    const int other = 1 - axis;
    t += walk[axis].next;
    walk[other].next -= walk[axis].next;
    const int i = cell[0];
    const int j = cell[1];
    // The edge is tested only while the cell being left lies on the grid. The cell index advances
    // only after the test.
    if (i >= 0 && i < ground.sample_count_x && j >= 0 && j < ground.sample_count_y) {
      // The grid line crossed, and the two vertices at the ends of the
      // crossed cell edge (an edge on the grid's far border has no vertex
      // beyond it and is not tested).
      const int line = cell[axis] + (walk[axis].step > 0 ? 1 : 0);
      const int along = cell[other];
      const int line_count = axis == 0 ? ground.sample_count_x : ground.sample_count_y;
      const int along_count = axis == 0 ? ground.sample_count_y : ground.sample_count_x;
      if (line < line_count && along + 1 < along_count) {
        const float crossing = start[other] + h[other] * t;
        // fraction is the crossing's place along the edge, 0 at vertex `along` and 1 at the next
        // vertex. The ground height between the two samples is linear in it.
        const float fraction = (crossing - (lo[other] + static_cast<float>(along) * c)) / c;
        const float a = axis == 0 ? height_at(line, along) : height_at(along, line);
        const float b = axis == 0 ? height_at(line, along + 1) : height_at(along + 1, line);
        const float ground_height = a + (b - a) * fraction;
        // The segment's height is linear in horizontal distance between the clipped ends p and q.
        const float segment_height = p.z + (t / run) * (q.z - p.z);
        if (ground_height > segment_height) return false;
      }
    }
    cell[axis] += walk[axis].step;
    walk[axis].next = walk[axis].delta;
  }
  return true;
}

int sweep_capsule_against_scene(const scene_world& scene, const height_field* ground, const vec3& from,
                                const vec3& to, float max_length, const body_part** blocker,
                                std::uint32_t exclusion_mask) {
  // The blocker is cleared first, so a block by the ground grid leaves it null.
  if (blocker != nullptr) *blocker = nullptr;
  // The ground test covers the whole from–to segment, not the part cut to max_length.
  if (ground != nullptr && !walk_segment(*ground, from, to)) return 0;
  const vec3 offset = to - from;
  const vec3 direction = get_normalized(offset);
  const float s = std::min(offset.length(), max_length);
  const vec3 end = from + direction * s;
  const capsule probe(from, end, 0.015f);
  thread_local std::vector<body_part*> faces;
  query_collision_faces(scene, from, end, exclusion_mask, faces);
  // Faces come in scene order, so the blocker reported is the first face in that order that the
  // capsule touches, not the nearest one.
  for (const body_part* f : faces) {
    if (collide_bodies(*f, probe, 0, nullptr) > 0) {
      if (blocker != nullptr) *blocker = f;
      return 0;
    }
  }
  return 1;
}

float find_ground_face(const scene_world& scene, const vec3& point, const face** out_face) {
  // The sentinel −1,000,000 is tested below −900,000 further down to tell that no face was found
  // under the point.
  float height = -1000000.0f;
  const face* found = nullptr;
  float best_above = no_ground_height;
  const face* above = nullptr;
  if (!scene.cells.empty()) {
    // Only the single cell that holds the point is searched.
    const scene_cell& cell = scene.cell_at(scene.cell_of(point.x, 0), scene.cell_of(point.y, 1));
    for (const body_part* part : cell.bodies) {
      if (part->get_type_id() != face_type_id || (part->flags & ground_exclusion_mask) != 0 || part->tag < 0) continue;
      // Known to be a face: its box is worked out here, without a virtual
      // call per side.
      const face& f = static_cast<const face&>(*part);
      if (!within_face_box(f, 0, point.x) || !within_face_box(f, 1, point.y)) continue;
      if (!polygon_contains_point(f, point.x, point.y)) continue;
      const float h = plane_height_at(f, point.x, point.y);
      // A face counts as under the point when it lies below one unit above the point; the highest
      // such face wins, and otherwise the lowest face above. For a point at z 10 with faces at 5,
      // 10.5 and 20 the result is 10.5; with faces only at 15 and 20 it is 15.
      if (h < point.z + 1.0f) {
        if (h > height) {
          height = h;
          found = &f;
        }
      } else if (h < best_above) {
        best_above = h;
        above = &f;
      }
    }
  }
  // With no face under the point, the nearest face above is used. With none at all, the result is
  // no_ground_height and a null face.
  if (height < -900000.0f) {
    height = best_above;
    found = above;
  }
  if (out_face != nullptr) *out_face = found;
  return height;
}

float get_ground_height(const scene_world& scene, const vec3& point) { return find_ground_face(scene, point, nullptr); }

const face* first_ground_face(const scene_world& scene) {
  for (const scene_cell& cell : scene.cells) {
    for (const body_part* part : cell.bodies) {
      // Uses the same filter as find_ground_face but with no point test, so the result is the
      // first face in cell order, then body order.
      if (part->get_type_id() == face_type_id && (part->flags & ground_exclusion_mask) == 0 && part->tag >= 0) {
        return static_cast<const face*>(part);
      }
    }
  }
  return nullptr;
}

namespace {

struct shadow_probe {
  const scene_world& scene;
  const height_field* ground;
};

bool light_blocked(const void* context, const vec3& from, const vec3& to) {
  const auto& probe = *static_cast<const shadow_probe*>(context);
  // Shadows are tested over at most 150 units with the default segment mask. A return of 0 from
  // the sweep means the light is blocked.
  return sweep_capsule_against_scene(probe.scene, probe.ground, from, to, 150.0f, nullptr) == 0;
}

}  // namespace

void light_point(const scene_world& scene, const height_field* ground, const vec3& point, const vec3& normal,
                 vec3& main_direction, vec3& colour, std::uint32_t flags, float sun_strength) {
  // The probe is a local, valid only for the length of this call.
  const shadow_probe probe{scene, ground};
  // Any flags other than 0 pass no callback, so no shadows are tested.
  scene_light_at(scene, point, normal, flags, sun_strength, main_direction, colour,
                 flags == 0 ? &light_blocked : nullptr, &probe);
}

color shadowed_scene_light_context::ambient() { return scene_.ambient_colour; }

color shadowed_scene_light_context::light_as_programs_give(const vec3& position, const vec3& normal) {
  // The programs shadow the sun alone (by the sun's shadow map).
  const shadow_probe probe{scene_, ground_};
  // The callback is always passed here, with the sun at strength 1, whatever flags evaluate would
  // take.
  const vec3 c = scene_light_as_programs_give(scene_, position, normal, 1.0f, &light_blocked, &probe);
  return color{c.x, c.y, c.z, 1.0f};
}

color shadowed_scene_light_context::evaluate(const vec3& position, const vec3& normal, std::uint32_t flags) {
  vec3 direction;
  vec3 c;
  // The main direction is worked out but discarded; only the colour is returned.
  light_point(scene_, ground_, position, normal, direction, c, flags, 1.0f);
  return color{c.x, c.y, c.z, 1.0f};
}

std::int32_t next_search_stamp(ai_mesh& mesh, std::int32_t& running_stamp) {
  // Above the limit, every face stamp is reset to zero. Because the next stamp is 3 and never 0,
  // no face then reads as already visited.
  if (running_stamp > stamp_limit) {
    for (ai_mesh_face& f : mesh.faces) f.stamp = 0;
    running_stamp = 0;
  }
  running_stamp += 3;
  return running_stamp;
}

bool nav_face_contains(const ai_mesh& mesh, int face_index, const vec3& point) {
  // An index or a corner index out of range reads as not containing the point.
  if (face_index < 0 || face_index >= static_cast<int>(mesh.faces.size())) return false;
  const ai_mesh_face& f = mesh.faces[static_cast<std::size_t>(face_index)];
  const int count = std::min(f.vertex_count, 4);
  for (int i = 0; i < count; ++i) {
    if (f.vertices[i] < 0 || f.vertices[i] >= static_cast<int>(mesh.vertices.size())) return false;
  }
  return outline_contains(
      count, [&](int i) { return mesh.vertices[static_cast<std::size_t>(f.vertices[i])].position; }, point);
}

namespace {

void walk_neighbours(ai_mesh& mesh, std::int32_t stamp, int face_index, int depth, const vec3& point, int& best,
                     float& best_distance) {
  // Depth-first: each face is stamped on its first visit, so a face reached again by another path
  // is neither tested nor expanded a second time.
  const ai_mesh_face& f = mesh.faces[static_cast<std::size_t>(face_index)];
  const int count = std::min(f.vertex_count, 4);
  for (int e = 0; e < count; ++e) {
    const int edge = f.edges[e];
    if (edge < 0 || edge >= static_cast<int>(mesh.edges.size())) continue;
    const ai_mesh_edge& ed = mesh.edges[static_cast<std::size_t>(edge)];
    const int other = ed.face_0 == face_index ? ed.face_1 : ed.face_0;
    if (other < 0 || other >= static_cast<int>(mesh.faces.size())) continue;
    ai_mesh_face& n = mesh.faces[static_cast<std::size_t>(other)];
    if (n.stamp == stamp) continue;
    n.stamp = stamp;
    if (nav_face_contains(mesh, other, point)) {
      // The distance is vertical, from the point to the face's plane. A candidate must be under 2
      // and nearer than the best so far.
      const float distance = std::fabs(point.z - mesh.face_height(other, point));
      if (distance < 2.0f && distance < best_distance) {
        best = other;
        best_distance = distance;
      }
    }
    // Depth 1 tests direct neighbours only; each further level goes one ring of faces out.
    if (depth > 1) walk_neighbours(mesh, stamp, other, depth - 1, point, best, best_distance);
  }
}

}  // namespace

int find_face_near(ai_mesh& mesh, std::int32_t& running_stamp, const vec3& point, int start, int depth) {
  if (start < 0 || start >= static_cast<int>(mesh.faces.size())) return -1;
  const std::int32_t stamp = next_search_stamp(mesh, running_stamp);
  // The start face is stamped before the walk, so it is never a candidate itself; only its
  // neighbours are.
  mesh.faces[static_cast<std::size_t>(start)].stamp = stamp;
  int best = -1;
  // The starting best distance lies above the cutoff of 2, so any face that passes the cutoff
  // beats it.
  float best_distance = 100000.0f;
  walk_neighbours(mesh, stamp, start, depth, point, best, best_distance);
  return best;
}

int update_agent_ground_face(ai_mesh* mesh, std::int32_t& running_stamp, agent& a) {
  // An agent that has moved less than about 0.03 since the last search (0.001 squared) keeps its
  // cached face.
  if ((a.position() - a.last_ground_search_position).length_squared() <= 0.001f) return a.ground_face_index;
  // The position is recorded before any search, so the next call measures from here even when no
  // face is found.
  a.last_ground_search_position = a.position();
  if (mesh == nullptr) {
    a.ground_face_index = -1;
    return -1;
  }
  const int kept = a.ground_face_index;
  // A kept face that still holds the point is kept, without a height test.
  if (kept >= 0 && nav_face_contains(*mesh, kept, a.position())) return kept;
  int found = -1;
  if (kept >= 0 && kept < static_cast<int>(mesh->faces.size())) {
    // Failing that, the faces within two neighbour steps are searched, and then the whole mesh.
    found = find_face_near(*mesh, running_stamp, a.position(), kept, 2);
  }
  if (found < 0) found = mesh->find_face(a.position());
  a.ground_face_index = found;
  return found;
}

bool in_scene_rectangle(const mission& m, const vec3& p) {
  // Half-open: the minimum edges lie inside and the maximum edges outside.
  return p.x >= m.scene_min_x && p.x < m.scene_max_x && p.y >= m.scene_min_y && p.y < m.scene_max_y;
}

int nav_face_at(const mission& m, const vec3& p) {
  // A point with no face to start a neighbour search from is looked up in
  // the whole mesh.
  if (m.nav_mesh == nullptr) return -1;
  return m.nav_mesh->find_face(p);
}

}  // namespace hm
