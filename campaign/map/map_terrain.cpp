/*
 * Turns a world map into drawable terrain blocks. First every vertex gets the base-layer bits of
 * the faces around it, a distance to the coast and a light value from the sun. Then the map is cut
 * into a grid of blocks, each face going to the block of its first vertex. For each block and
 * layer, the faces that belong in the layer are gathered into one indexed mesh whose vertices
 * carry texture coordinates and a colour; the colour's alpha blends neighbouring layers. One tree
 * is placed on each forest face while the first layer is built. The tree rolls draw on the shared
 * random sequence in block and face order, and the vertex ring walk supplies the seaward
 * neighbours that set the reverse foam's offset.
 */
#include "campaign/map/map_terrain.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/display_gamma.h"
#include "engine/core/log.h"
#include "engine/core/noise.h"
#include "engine/core/random.h"

namespace hm {

namespace {

constexpr std::uint32_t bit(int layer) { return 1u << layer; }
// A vertex with either bit touches a river or bridge face and counts as wet when its colour is
// chosen.
constexpr std::uint32_t river_or_bridge = bit(8) | bit(7);

vec3 vertex_position(const map_vertex& v) { return vec3(v.x, v.y, v.z); }

// The vertex normals: the mean of the normals of the faces using a vertex.
std::vector<vec3> vertex_normals(const world_map& map) {
  std::vector<vec3> normals(map.vertices.size());
  for (const map_face& f : map.faces)
    for (int i = 0; i < f.vertex_count; ++i) normals[static_cast<std::size_t>(f.vertices[i])] += f.normal;
  for (vec3& n : normals) {
    // A vertex used by no face, or whose face normals cancel, is given a normal that points
    // straight up, so normalize never gets a zero vector.
    if (n.length_squared() < 1e-12f) n = vec3(0.0f, 0.0f, 1.0f);
    n.normalize();
  }
  return normals;
}

// Rotates (u, v) counter-clockwise by angle in radians: a quarter turn takes (1, 0) to (0, 1).
void turn_uv(float& u, float& v, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  const float nu = u * c - v * s;
  v = u * s + v * c;
  u = nu;
}

}  // namespace

namespace {

// How far towards the open sea the reverse foam's coast vertices stand: a
// quarter of the way to the mean of their sea neighbours, so the backwash
// shows as a second line off the shore's foam, over the same ocean faces.
constexpr float reverse_foam_reach = 0.25f;

// Only coast vertices move, and only ocean neighbours lying off the coast count. A coast vertex at
// (0, 0) with such neighbours at (4, 0) and (0, 4) has a mean of (2, 2) and moves by (0.5, 0.5); a
// vertex with no such neighbour stays where it is.
vec3 reverse_foam_offset(const world_map& map, const map_terrain& t, std::int32_t v, std::int32_t face) {
  const auto at = static_cast<std::size_t>(v);
  if (!(t.coast_distance[at] <= 0.01f)) return vec3();
  vec3 sum;
  int count = 0;
  for (const std::int32_t r : map_vertex_ring(map, v, face)) {
    const auto k = static_cast<std::size_t>(r);
    if (!(t.vertex_bits[k] & bit(0)) || !(t.coast_distance[k] > 0.01f)) continue;
    sum += vertex_position(map.vertices[k]);
    ++count;
  }
  if (count == 0) return vec3();
  return (sum * (1.0f / static_cast<float>(count)) - vertex_position(map.vertices[at])) * reverse_foam_reach;
}

}  // namespace

// Kinds without a case, 6 among them, get the "default" material.
const char* get_map_terrain_material_name(int kind) {
  switch (kind) {
    case 0: return "map_ocean";
    case 1: return "map_mountain";
    case 2: return "map_steppe";
    case 3: return "map_plain";
    case 4: return "map_snow";
    case 5: return "map_desert";
    case 7: return "map_bridge";
    case 8: return "map_river";
    case 9: return "map_mountain_forest";
    case 21: return "map_shore";
    case 22: return "map_foam";
    case 23: return "map_reverse_foam";
    default: return "default";
  }
}

// Layers 0 to 9 stand for kinds 0 to 9; layers 10, 11 and 12 stand for kinds 21, 22 and 23 (shore,
// foam, reverse foam).
int map_layer_kind(int layer) { return layer < 10 ? layer : layer + 11; }

int map_base_layer(int kind) {
  if (kind == 8) return 8;
  if (kind == 9) return 9;
  if (kind == 15) return 0;
  // The remaining kinds keep their low three bits, so 10 goes to layer 2, 11 to 3, 12 to 4 and 13
  // to 5.
  return kind & 7;
}

int clamp_tree_count(int count) { return std::clamp(count, 0, map_tree_set_limit); }

// Distances start at 0 for vertices touching both an ocean face and a land face of kind 1 to 5 or
// 9, and at 1000 elsewhere; river vertices are not coast. Each pass relaxes every edge both ways,
// so a distance is the shortest edge path found within the ten passes. A vertex farther than that
// can keep a larger value, at most 1000.
std::vector<float> map_coast_distances(const world_map& map, const std::vector<std::uint32_t>& bits) {
  constexpr std::uint32_t coast_land = bit(1) | bit(2) | bit(3) | bit(4) | bit(5) | bit(9);
  std::vector<float> d(map.vertices.size(), 1000.0f);
  for (std::size_t v = 0; v < d.size(); ++v)
    if ((bits[v] & bit(0)) && (bits[v] & coast_land)) d[v] = 0.0f;
  for (int pass = 0; pass < 10; ++pass) {
    for (const map_edge& e : map.edges) {
      const auto a = static_cast<std::size_t>(e.vertices[0]);
      const auto b = static_cast<std::size_t>(e.vertices[1]);
      const float len = (vertex_position(map.vertices[a]) - vertex_position(map.vertices[b])).length();
      d[b] = std::min(d[b], d[a] + len);
      d[a] = std::min(d[a], d[b] + len);
    }
  }
  return d;
}

// With block_min 0 and block_size 10, p = 25 gives block 2, and p = -1 is held to block 0.
int map_block_of(const map_terrain& t, float p, int axis) {
  const int n = axis == 0 ? t.blocks_x : t.blocks_y;
  const int b = static_cast<int>(std::floor((p - t.block_min[axis]) / t.block_size[axis]));
  // The map's largest coordinate lies on the last block's upper bound: it
  // belongs to the last block, not to a block past the grid.
  return std::clamp(b, 0, n - 1);
}

// Decides whether a face of terrain kind k belongs in a layer, using only the bits and coast
// distances of its first three vertices. Land layers 1 to 6 take every face that is not ocean,
// bridge or river and touches a vertex with that layer's bit, so a face is drawn in each
// neighbouring terrain's layer and faded by alpha. The shore layer takes land faces within 1.51 of
// the coast, and the foam layers take ocean faces with a coast vertex.
bool face_in_map_layer(int layer, int k, const std::uint32_t bits[3], const float coast[3]) {
  const std::uint32_t any = bits[0] | bits[1] | bits[2];
  switch (layer) {
    case 0: return k == 0 || k == 15;
    // Ocean faces touching a river or bridge vertex are drawn in the river layer as well, so the
    // river's colour reaches into the sea.
    case 8: return k == 8 || k == 7 || (k == 0 && (any & river_or_bridge));
    case 9: return k != 0 && k != 8 && (any & bit(9));
    case 7: return false;
    case 10:
      return k > 0 && k != 1 && k != 7 && k != 8 && k != 15 &&
             (coast[0] < 1.51f || coast[1] < 1.51f || coast[2] < 1.51f);
    case 11:
    case 12: return k == 0 && (coast[0] < 0.01f || coast[1] < 0.01f || coast[2] < 0.01f);
    default: return k != 0 && k != 7 && k != 8 && (any & bit(layer));
  }
}

// Walks from face to face around the vertex, each time crossing a two-sided edge through the
// vertex that does not lead back to the face it came from, and collects that edge's far end once.
// The walk stops at a border edge, on getting back to the start face, or after as many steps as
// there are faces, so at a border it covers only one side. An invalid start face gives an empty
// ring.
std::vector<std::int32_t> map_vertex_ring(const world_map& map, std::int32_t vertex, std::int32_t face) {
  std::vector<std::int32_t> ring;
  if (!map.valid_face(face)) return ring;
  const auto edge_count = static_cast<std::int32_t>(map.edges.size());
  std::int32_t previous = -1;
  std::int32_t current = face;
  // A sound map comes back to the first face within as many steps as it has
  // faces; a broken one (an edge listed twice in a face) stops there too.
  for (int step = 0; step < map.face_count(); ++step) {
    const map_face& f = map.faces[static_cast<std::size_t>(current)];
    const map_edge* crossed = nullptr;
    std::int32_t next = -1;
    // When more than one edge qualifies, the last one in the face's order is crossed.
    for (int i = 0; i < f.vertex_count && i < map_face::max_vertices; ++i) {
      const std::int32_t e = f.edges[i];
      if (e < 0 || e >= edge_count) continue;
      const map_edge& edge = map.edges[static_cast<std::size_t>(e)];
      if (edge.face_count != 2 || (edge.vertices[0] != vertex && edge.vertices[1] != vertex)) continue;
      const std::int32_t other = edge.faces[0] == current ? edge.faces[1] : edge.faces[0];
      if (other == previous || !map.valid_face(other)) continue;
      crossed = &edge;
      next = other;
    }
    if (!crossed) break;
    const std::int32_t across = crossed->vertices[0] == vertex ? crossed->vertices[1] : crossed->vertices[0];
    if (std::find(ring.begin(), ring.end(), across) == ring.end()) ring.push_back(across);
    previous = current;
    current = next;
    if (current == face) break;
  }
  return ring;
}

map_terrain build_map_terrain(const world_map& map, const map_terrain_settings& s) {
  map_terrain t;
  const std::size_t nv = map.vertices.size();
  t.vertex_bits.assign(nv, 0);
  for (const map_face& f : map.faces)
    for (int i = 0; i < f.vertex_count; ++i) t.vertex_bits[static_cast<std::size_t>(f.vertices[i])] |= bit(map_base_layer(f.terrain));
  t.coast_distance = map_coast_distances(map, t.vertex_bits);
  const std::vector<vec3> normals = vertex_normals(map);
  t.vertex_light.resize(nv);
  // The light is the square of the clamped cosine to the sun: a normal 60 degrees off the sun
  // gives 0.5, squared 0.25, and a slope facing away gives 0.
  for (std::size_t v = 0; v < nv; ++v) {
    const float l = std::max(dot_product(normals[v], s.sun_direction), 0.0f);
    t.vertex_light[v] = l * l;
  }

  // The block grid.
  float lo[2];
  float hi[2];
  map.extent(lo[0], lo[1], hi[0], hi[1]);
  int counts[2];
  for (int a = 0; a < 2; ++a) {
    const float extent = hi[a] - lo[a];
    // Since extent / ((extent + 5) / 8) stays below 8, a non-negative extent gets at most 8 blocks
    // per axis: an extent of 100 gives size 13.125 and ceil(7.62) = 8 blocks, and an extent of 0
    // still gets one block.
    const float size = (extent + 5.0f) * 0.125f;
    counts[a] = std::max(1, static_cast<int>(std::ceil(extent / size)));
    if (counts[a] > map_max_blocks) ruv_error(a == 0 ? "Map size too big in x axis!" : "Map size too big in y axis!");
    t.block_min[a] = lo[a];
    t.block_size[a] = size;
  }
  t.blocks_x = counts[0];
  t.blocks_y = counts[1];
  t.blocks.resize(static_cast<std::size_t>(t.blocks_x * t.blocks_y));
  std::vector<std::vector<std::int32_t>> faces_of_block(t.blocks.size());
  for (int f = 0; f < map.face_count(); ++f) {
    const map_vertex& v = map.vertices[static_cast<std::size_t>(map.faces[static_cast<std::size_t>(f)].vertices[0])];
    const int bx = map_block_of(t, v.x, 0);
    const int by = map_block_of(t, v.y, 1);
    // Blocks are stored x-major, at index bx * blocks_y + by, here and in the loop below.
    faces_of_block[static_cast<std::size_t>(bx * t.blocks_y + by)].push_back(f);
  }

  const float sea = s.sea_direction * std::numbers::pi_v<float> / 180.0f;
  const float river = s.river_direction * std::numbers::pi_v<float> / 180.0f;
  // slot maps a map vertex to its index in the layer mesh being built, or -1. Only the vertices
  // listed in used are reset after each layer, so the whole vector is never cleared.
  std::vector<std::int32_t> slot(nv, -1);
  for (int bx = 0; bx < t.blocks_x; ++bx) {
    for (int by = 0; by < t.blocks_y; ++by) {
      map_terrain_block& block = t.blocks[static_cast<std::size_t>(bx * t.blocks_y + by)];
      block.x = bx;
      block.y = by;
      block.centre = vec3(t.block_min[0] + (static_cast<float>(bx) + 0.5f) * t.block_size[0],
                          t.block_min[1] + (static_cast<float>(by) + 0.5f) * t.block_size[1], 0.0f);
      const std::vector<std::int32_t>& faces = faces_of_block[static_cast<std::size_t>(bx * t.blocks_y + by)];
      for (int layer = 0; layer < map_terrain_layers; ++layer) {
        map_layer_mesh& mesh = block.layers[static_cast<std::size_t>(layer)];
        std::vector<std::int32_t> used;
        for (const std::int32_t f : faces) {
          const map_face& face = map.faces[static_cast<std::size_t>(f)];
          std::uint32_t bits[3];
          float coast[3];
          for (int i = 0; i < 3; ++i) {
            bits[i] = t.vertex_bits[static_cast<std::size_t>(face.vertices[i])];
            coast[i] = t.coast_distance[static_cast<std::size_t>(face.vertices[i])];
          }
          // Trees are placed only in the layer 0 pass, so each forest face gets one tree however
          // many layers it is drawn in. Terrain 10, 11, 12 and 13 pick sets 2, 0, 1 and 3; a set
          // count of 0 or 1 gives index 0.
          if (layer == 0) {
            // One tree on every forest face of the block.
            const int set = face.terrain == 10 ? 2 : face.terrain == 11 ? 0 : face.terrain == 12 ? 1 : face.terrain == 13 ? 3 : -1;
            if (set >= 0) {
              map_tree tree;
              tree.set = set;
              const int count = s.tree_counts[static_cast<std::size_t>(set)];
              tree.index = count > 1 ? random_next() % count : 0;
              tree.yaw = static_cast<float>(random_next() % 15817) * 0.00039724255f;
              // Each weight is 0.2 plus a random part, and the weights are divided by their sum,
              // so the tree lies inside the first three corners and keeps clear of the edges.
              float w[3];
              float sum = 0.0f;
              for (float& x : w) {
                x = static_cast<float>(random_next() % 15817) * 6.322312e-5f + 0.2f;
                sum += x;
              }
              vec3 p;
              for (int i = 0; i < 3; ++i)
                p += vertex_position(map.vertices[static_cast<std::size_t>(face.vertices[i])]) * (w[i] / sum);
              tree.position = p - block.centre;
              block.trees.push_back(tree);
            }
          }
          if (!face_in_map_layer(layer, face.terrain, bits, coast)) continue;
          // A face of four vertices is drawn whole, as two triangles that
          // share its first and third vertices: its first three vertices
          // alone would leave half of every square of a map made of squares
          // (the sample's, every face of it) a hole in the ground.
          static constexpr int triangle_corners[6] = {0, 1, 2, 0, 2, 3};
          const int corners = face.vertex_count == 4 ? 6 : 3;
          for (int k = 0; k < corners; ++k) {
            const auto v = static_cast<std::size_t>(face.vertices[triangle_corners[k]]);
            // A vertex becomes part of the layer mesh at its first use; later faces reuse its
            // index, so two squares sharing an edge give 6 vertices rather than 8.
            if (slot[v] < 0) {
              slot[v] = static_cast<std::int32_t>(mesh.vertices.size());
              used.push_back(static_cast<std::int32_t>(v));
              mesh.vertices.push_back({});
              map_layer_vertex& out = mesh.vertices.back();
              const map_vertex& mv = map.vertices[v];
              out.map_vertex = static_cast<std::int32_t>(v);
              // Positions are relative to the block centre, which becomes the block entity's
              // origin.
              out.position = vertex_position(mv) - block.centre;
              if (layer == 12) out.position += reverse_foam_offset(map, t, static_cast<std::int32_t>(v), f);
              // By default u and v are 0.1 per map unit. The ocean uses polar coordinates around
              // the map origin, layer 2 scales by 0.6, and river and foam are turned to their flow
              // direction and disturbed by noise, with each layer's own weight and scale.
              float u = 0.1f * mv.x;
              float w = 0.1f * mv.y;
              const vec3 at = vertex_position(mv);
              if (layer == 0) {
                u = 10.0f * std::atan2(mv.y, mv.x);
                w = 0.1f * std::sqrt(mv.x * mv.x + mv.y * mv.y);
              } else if (layer == 2) {
                u *= 0.6f;
                w *= 0.6f;
              } else if (layer == 8 || layer == 11 || layer == 12) {
                const float angle = layer == 8 ? river : sea;
                const float weight = layer == 8 ? 0.5f : layer == 11 ? 0.7f : 0.3f;
                const float scale = layer == 8 ? 0.4f : layer == 11 ? 2.3f : 5.3f;
                turn_uv(u, w, angle);
                const vec3 n = fractal_vector_noise(6.0f, 0.7f, 3, false, at);
                u = (u + weight * n.x) * scale;
                w = (w + weight * n.y) * scale;
              }
              out.uv[0] = u;
              out.uv[1] = w;
              // The colour.
              const float l = t.vertex_light[v];
              // fl = min(1.3 l + 0.1, 1): a light of 0.25 gives 0.425, and any light from about
              // 0.69 up gives 1. The three noise samples at different heights vary each channel
              // apart.
              const float fl = std::min(1.3f * l + 0.1f, 1.0f);
              const float na = fractal_vector_noise(9.0f, 0.6f, 4, false, vec3(mv.x, mv.y, 6810.0f)).x;
              const float nb = fractal_vector_noise(7.0f, 0.6f, 4, false, vec3(mv.x, mv.y, 2917.0f)).x;
              const float nc = fractal_vector_noise(4.0f, 0.6f, 4, false, vec3(mv.x, mv.y, -917.0f)).x;
              color c{(0.86f + 0.5f * na) * fl, (0.89f + 2.1f * nb) * fl, (0.87f + 0.6f * nc) * fl, 1.0f};
              const std::uint32_t vb = t.vertex_bits[v];
              const float d = t.coast_distance[v];
              const bool wet = (vb & river_or_bridge) != 0;
              if (layer == 0) {
                // The sea darkens away from the coast: d = 0 keeps the colour, d = 4 gives 4/6,
                // and d = 25 or more gives 1/6.
                const float k = (6.0f - std::min(std::sqrt(d), 5.0f)) / 6.0f;
                c.r *= k;
                c.g *= k;
                c.b *= k;
              } else if (layer == 8) {
                c.r *= 0.7f;
                c.g *= 0.7f;
                c.b *= 0.7f;
                // Only wet vertices show the river, so ocean faces drawn in this layer fade out
                // away from the river.
                c.a = wet ? 1.0f : 0.0f;
              } else if (layer == 10) {
                if (d > 0.01f) {
                  c.r *= 0.85f;
                  c.g *= 0.85f;
                  c.b *= 0.85f;
                }
                // The shore fades out from the coast: d = 0 gives alpha 1, d = 0.75 gives 0.5, and
                // d = 1.5 or more gives 0, in line with the 1.51 test for shore faces.
                c.a = std::max(1.0f - d * 0.6667f, 0.0f);
              } else if (layer == 11 || layer == 12) {
                // Foam shows only on coast vertices that touch no river or bridge.
                c.a = d <= 0.01f && !wet ? 1.0f : 0.0f;
              } else {
                // A vertex lacking the layer's bit is transparent, so neighbouring terrain layers
                // blend across shared faces; snow gets a flat grey and wet land a darker tint.
                if (!(vb & bit(layer))) c.a = 0.0f;
                if (layer == 4) {
                  c.r = c.g = c.b = 0.9f;
                } else if (wet) {
                  c.r *= 0.65f;
                  c.g *= 0.85f;
                  c.b *= 0.7f;
                }
              }
              // Without pixel programs the device lights the colour with the
              // map's sun and ambient as the programs do (the map window gives
              // it their light) and draws it as it is: the colour the
              // programs light goes in as the display shows it, unlit.
              if (!s.pixel_shaders) c = shown_by_display(c);
              // The channels are held to 0 to 1 before being packed into one colour value.
              c.r = std::clamp(c.r, 0.0f, 1.0f);
              c.g = std::clamp(c.g, 0.0f, 1.0f);
              c.b = std::clamp(c.b, 0.0f, 1.0f);
              out.colour = color_to_argb(c);
            }
            mesh.triangles.push_back(slot[v]);
          }
          // A quad adds its face twice, so faces keeps one entry per triangle, in the same order
          // as triangles.
          for (int k = 0; k < corners; k += 3) mesh.faces.push_back(f);
        }
        for (const std::int32_t v : used) slot[static_cast<std::size_t>(v)] = -1;
      }
    }
  }
  return t;
}

}  // namespace hm
