#pragma once
// The world map: one polygon mesh of vertices and faces (triangles and quads),
// each face carrying a terrain kind, with what party movement needs of it:
// face neighbours and their travel costs, the connected region of every face
// (bridges recording the two regions they join), a grid that finds the face
// under a point, and the path search's visit stamps.
//
// Everything here is plain data, so a saved game or a tool can read it back
// field by field.
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "campaign/map/face_memo.h"
#include "engine/core/math.h"

namespace hm {

// Terrain kinds the map code names.
inline constexpr int terrain_ocean = 0;
inline constexpr int terrain_mountain = 1;
inline constexpr int terrain_steppe = 2;
inline constexpr int terrain_plain = 3;
inline constexpr int terrain_bridge = 7;
inline constexpr int terrain_river = 8;
inline constexpr int terrain_mountain_forest = 9;

// Region id of a bridge face.
inline constexpr std::int32_t bridge_region = 99999999;
// The cost of an edge no party may cross.
inline constexpr float closed_edge_cost = 1.0e9f;

inline bool is_water_terrain(int kind) { return (kind & 7) == 0 || kind == terrain_bridge; }
inline bool is_land_terrain(int kind) {
  const int c = kind & 7;
  return (c >= 2 && c <= 6) || kind == terrain_bridge;
}

struct map_vertex {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  // -1 until the scene build lights the vertex.
  float light = -1.0f;
};

struct map_edge {
  std::int32_t face_count = 0;
  std::int32_t faces[2] = {-1, -1};
  std::int32_t vertices[2] = {-1, -1};
};

// A face's fields come in the order they are read, a cache line each: every
// step of a moving party reads the first line of the face it stands on (its
// kind, regions, plane and the grid's box within it), a straight walk the
// second of every face it crosses; the third is read seldom. The path search
// reads a packed copy of its own (path_face).
struct alignas(64) map_face {
  static constexpr int max_vertices = 4;
  std::int32_t terrain = 0;
  std::int32_t region = -1;
  std::int32_t bridge_regions[2] = {-1, -1};
  // Within the outline, where the grid names this face for every point
  // (rounding included: each other face listed in the cells the box reaches
  // is proven to hold none of its points, the face itself all), so a party
  // that stays within it finds its face without reading the grid. Empty
  // where no box could be proven (faces overlapping, too thin, or not yet
  // linked). Built with the grid, and again when the faces are linked.
  face_box grid_box;
  vec3 plane_point;
  vec3 normal{0.0f, 0.0f, 1.0f};

  std::int32_t vertex_count = 0;
  std::int32_t neighbours[max_vertices] = {-1, -1, -1, -1};
  float edge_costs[max_vertices] = {0.0f, 0.0f, 0.0f, 0.0f};
  vec3 centre;
  // The face's index; negative for a face that is not part of the map.
  std::int32_t id = -1;

  std::int32_t vertices[max_vertices] = {0, 0, 0, 0};
  // Edge i runs from vertex i to vertex i + 1 (wrapping).
  std::int32_t edges[max_vertices] = {-1, -1, -1, -1};
  // The second value of the face's line in map.txt, kept as read.
  std::int32_t second_value = 0;
};

// A face's part in the search under way: its stamp (reached above the
// search counter, expanded at counter + 2) and the face it was reached from.
struct path_mark {
  std::uint32_t stamp = 0;
  std::int32_t parent = -1;
};

// What the path search reads and marks of a face, in one record: a search
// reaches faces all over a large map, and the face's own record holds what
// it needs among much it does not; each face it reaches it both reads and
// marks, from one line of memory (mostly) rather than two.
struct path_face {
  // The face across each edge; -1 where there is none or the edge is closed.
  std::int32_t neighbours[map_face::max_vertices] = {-1, -1, -1, -1};
  float centre[3] = {0.0f, 0.0f, 0.0f};
  // The face's row of edge costs in world_map::path_costs: the faces of a
  // map share a few rows.
  std::uint32_t costs = 0;
  path_mark mark;
};

// What a straight walk reads of a face, one cache line: its corners as the
// vertices give them, the faces across its edges and what lets a walk cross
// into them. The face's own record holds these over two lines, with the
// vertices elsewhere.
struct alignas(64) walk_face {
  float corners[2 * map_face::max_vertices] = {};
  std::int32_t neighbours[map_face::max_vertices] = {-1, -1, -1, -1};
  std::int32_t corner_count = 0;
  std::int32_t terrain = 0;
  // Bit i: edge i costs below 100, the dearest edge a walk crosses.
  std::uint32_t walkable_edges = 0;
};

// The height of a face's plane (a point on it and its normal) at (x, y); a
// vertical plane has none over a point: its point's.
inline float plane_height(const vec3& point, const vec3& normal, float x, float y) {
  if (std::fabs(normal.z) < 1e-6f) return point.z;
  return point.z - (normal.x * (x - point.x) + normal.y * (y - point.y)) / normal.z;
}

class world_map {
 public:
  std::vector<map_vertex> vertices;
  // Code that changes faces other than through the map's own functions calls
  // faces_changed() after.
  std::vector<map_face> faces;
  std::vector<map_edge> edges;
  // Faces whose edge is shared by more than two faces could not all be linked.
  std::int32_t overfull_edges = 0;
  // Set once Init_map has prepared the map for movement.
  bool navigation_ready = false;
  // The path search's counter (grows by 3 per search).
  std::uint32_t search_counter = 0;
  // The path search's and the straight walk's copies of the faces, made
  // again when either finds them changed (their stamp moved on), with the
  // rows of edge costs the search's faces name.
  std::vector<path_face> path_faces;
  std::vector<walk_face> walk_faces;
  std::vector<std::array<float, map_face::max_vertices>> path_costs;
  std::uint32_t path_faces_stamp = 0;
  // Set anew, to a number no map had before, whenever the faces change
  // through the map (read, linked, gridded, their regions labelled): a memo
  // of a face is good while its stamp is the map's.
  std::uint32_t face_stamp = 0;

  // The face grid over the map's extent: cell c lists its faces, in the
  // map's order, from grid_faces[grid_first[c]] up to
  // grid_faces[grid_first[c + 1]]. Each entry carries the face's id and
  // corners (x, y) as they were when the grid was built (link_records keeps
  // the ids up to date): a lookup reads a run of entries side by side, not
  // faces and vertices scattered over a large map, as every moving party
  // looks up its face every step.
  float grid_min[2] = {0.0f, 0.0f};
  float grid_max[2] = {0.0f, 0.0f};
  float grid_cell[2] = {1.0f, 1.0f};
  std::int32_t grid_cells[2] = {1, 1};
  struct grid_face {
    std::int32_t face = -1;
    std::int32_t id = -1;
    std::int32_t corners = 0;
    float xy[2 * map_face::max_vertices] = {};
  };
  std::vector<std::int32_t> grid_first;
  std::vector<grid_face> grid_faces;

  int face_count() const { return static_cast<int>(faces.size()); }
  bool valid_face(int f) const { return f >= 0 && f < face_count(); }

  // Edges shared by two faces become neighbours; each face's plane, centre
  // and id are set. An edge of more than two faces links the first two and
  // counts the rest in overfull_edges.
  void link_records();
  // Lists every face in the cells of the grid its outline's box covers; the
  // grid has 2^shift cells per axis over the vertices' extent.
  void build_face_grid(int shift_x, int shift_y);

  // The face under (x, y): the first face of the point's grid cell whose
  // outline holds the point; -1 when none.
  int find_face_at(float x, float y) const;
  // The same face as find_face_at(x, y), found without the grid when the
  // point lies in the box of `face` (the face a party stood on, say).
  int find_face_near(int face, float x, float y) const;
  // The face's memo as the faces are now; whether a memo is of this face as
  // the faces are now.
  void remember_face(int face, face_memo& memo) const;
  bool remembers(const face_memo& memo, int face) const {
    return face_stamp != 0 && memo.stamp == face_stamp && memo.face == face;
  }
  void faces_changed();
  // The height of the face's plane at (x, y).
  float height_at(int face, float x, float y) const;
  // A face's ids are its region, or a bridge's one or two regions; faces are
  // linked when they share one.
  bool faces_are_linked(int a, int b) const;
  // Smallest and largest x and y of the vertices ((0,0) for no vertices).
  void extent(float& min_x, float& min_y, float& max_x, float& max_y) const;

 private:
  int grid_column(float x) const;
  int grid_row(float y) const;
  void build_face_boxes();
};

}  // namespace hm
