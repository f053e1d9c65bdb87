/*
 * Builds the marker entities the scene edit mode draws over the scene: the navigation graph's
 * faces, edges and corners, a water plane, and the scene editor's hover, selection and preview
 * outlines. Every marker mesh uses one vertex-colour material and is made of quads added to be
 * seen from both sides. Each marker is an entity told apart by a negative owner word.
 * `create_edit_mode_entities` adds only the markers the scene still lacks, and the scene editor
 * gets its own markers through `edit_marker`, which makes them hidden and without meshes.
 */
#include "screens/mission/edit_mode_entities.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/resource/material.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"
#include "mission/records/mission.h"
#include "render/entity/entity.h"
#include "render/scene/scene_world.h"
#include "render/scene/ai_mesh.h"

namespace hm {

namespace {

// Markers are drawn with this material, looked up by name in the resource manager.
constexpr const char* marker_material = "vertex_color_blend_mat";
constexpr std::uint32_t face_colour = 0x6633FF33u;
constexpr std::uint32_t edge_colour = 0xAAFFFF33u;
constexpr std::uint32_t corner_colour = 0xCCFF3333u;
constexpr std::uint32_t water_colour = 0x663333FFu;
// The water plane reaches 1000 from the origin along each horizontal axis, and the nav corner
// squares are 0.3 across.
constexpr float water_extent = 1000.0f;
// Markers float a little above the ground they mark.
constexpr float lift = 0.05f;
// Nav edges stand as walls 0.3 high from the graph's own height.
constexpr float edge_height = 0.3f;
constexpr float corner_size = 0.15f;

std::unique_ptr<mesh> marker_mesh() {
  auto out = std::make_unique<mesh>();
  out->set_material(static_cast<material*>(g_resource_manager.find(material_resource_type_id, ruv_string(marker_material))));
  return out;
}

// A flat or upright quad, seen from both sides.
void add_quad(mesh& out, const vec3& a, const vec3& b, const vec3& c, const vec3& d, std::uint32_t colour) {
  const vec3 normal = get_normalized(cross_product(b - a, c - a));
  std::int32_t v[4];
  const vec3 corners[4] = {a, b, c, d};
  for (int i = 0; i < 4; ++i) v[i] = out.add_vertex(out.add_point(corners[i]), 0.0f, 0.0f, colour, normal);
  out.add_face(v[0], v[1], v[2]);
  out.add_face(v[0], v[2], v[3]);
  out.add_face(v[2], v[1], v[0]);
  out.add_face(v[3], v[2], v[0]);
}

bool valid_vertex(const ai_mesh& g, std::int32_t i) { return i >= 0 && i < static_cast<std::int32_t>(g.vertices.size()); }

// Only faces with three or four vertices, all of them valid indices, are drawn. A triangle is
// passed as a quad with its third corner repeated.
std::unique_ptr<mesh> nav_face_markers(const ai_mesh& g) {
  auto out = marker_mesh();
  const vec3 up(0.0f, 0.0f, lift);
  for (const ai_mesh_face& f : g.faces) {
    if (f.vertex_count < 3 || f.vertex_count > 4) continue;
    bool ok = true;
    for (int i = 0; i < f.vertex_count; ++i) ok = ok && valid_vertex(g, f.vertices[i]);
    if (!ok) continue;
    const auto at = [&](int i) { return g.vertices[static_cast<std::size_t>(f.vertices[i])].position + up; };
    add_quad(*out, at(0), at(1), at(2), f.vertex_count == 4 ? at(3) : at(2), face_colour);
  }
  return out;
}

std::unique_ptr<mesh> nav_edge_markers(const ai_mesh& g) {
  auto out = marker_mesh();
  const vec3 up(0.0f, 0.0f, edge_height);
  for (const ai_mesh_edge& e : g.edges) {
    if (!valid_vertex(g, e.vertex_a) || !valid_vertex(g, e.vertex_b)) continue;
    const vec3 a = g.vertices[static_cast<std::size_t>(e.vertex_a)].position;
    const vec3 b = g.vertices[static_cast<std::size_t>(e.vertex_b)].position;
    add_quad(*out, a, b, b + up, a + up, edge_colour);
  }
  return out;
}

std::unique_ptr<mesh> nav_corner_markers(const ai_mesh& g) {
  auto out = marker_mesh();
  for (const ai_mesh_vertex& v : g.vertices) {
    const vec3 p = v.position + vec3(0.0f, 0.0f, lift);
    const vec3 dx(corner_size, 0.0f, 0.0f);
    const vec3 dy(0.0f, corner_size, 0.0f);
    add_quad(*out, p - dx - dy, p + dx - dy, p + dx + dy, p - dx + dy, corner_colour);
  }
  return out;
}

// Markers are made visible, except those made through `edit_marker`, which are then hidden.
entity* new_marker(mission& m, std::int32_t owner) {
  entity* e = m.scene->create_entity(strategic_entity_type);
  e->owner_word = owner;
  e->visible = 1;
  return e;
}

}  // namespace

// Active entities are searched before pending ones, and the first entity with that owner word is
// returned.
entity* find_marker_entity(const mission& m, std::int32_t owner) {
  if (!m.scene) return nullptr;
  for (const auto& e : m.scene->active_entities)
    if (e->owner_word == owner) return e.get();
  for (const auto& e : m.scene->pending_entities)
    if (e->owner_word == owner) return e.get();
  return nullptr;
}

entity* edit_marker(mission& m, std::int32_t owner) {
  if (!m.scene) return nullptr;
  if (entity* e = find_marker_entity(m, owner)) return e;
  entity* e = new_marker(m, owner);
  e->visible = 0;
  return e;
}

std::unique_ptr<mesh> new_marker_mesh() { return marker_mesh(); }

void add_box_outline(mesh& out, const vec3& lo, const vec3& hi, std::uint32_t colour) {
  const vec3 size = hi - lo;
  // Strips a few hundredths wide, thinner on small objects.
  const float w = std::clamp(std::min({std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)}) * 0.05f, 0.005f, 0.03f);
  // Bit 0 of the corner index picks the x end, bit 1 the y end, and bit 2 the z end.
  auto corner = [&](int i) { return vec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z); };
  for (int a = 0; a < 8; ++a) {
    for (int axis = 0; axis < 3; ++axis) {
      // Setting one bit that `a` lacks gives the corner across one edge. Of the 24 corner–axis
      // pairs, 12 already have the bit set and are skipped, leaving each of the twelve edges once.
      const int b = a | (1 << axis);
      if (b == a) continue;
      const vec3 from = corner(a);
      const vec3 to = corner(b);
      // Two strips across each other along the edge.
      const vec3 d1 = axis == 0 ? vec3(0.0f, w, 0.0f) : vec3(w, 0.0f, 0.0f);
      const vec3 d2 = axis == 2 ? vec3(0.0f, w, 0.0f) : vec3(0.0f, 0.0f, w);
      add_quad(out, from - d1, to - d1, to + d1, from + d1, colour);
      add_quad(out, from - d2, to - d2, to + d2, from + d2, colour);
    }
  }
}

void hide_edit_markers(mission& m) {
  for (std::int32_t owner : {hover_marker_owner, selection_marker_owner, preview_marker_owner})
    if (entity* e = find_marker_entity(m, owner)) e->visible = 0;
}

void create_edit_mode_entities(mission& m) {
  if (!m.scene) return;
  // The navigation markers are made only when the mission has a navigation graph, and bounds are
  // computed only after all three meshes are added.
  if (!find_marker_entity(m, nav_marker_owner) && m.nav_mesh) {
    entity* e = new_marker(m, nav_marker_owner);
    e->add_mesh(nav_face_markers(*m.nav_mesh));
    e->add_mesh(nav_edge_markers(*m.nav_mesh));
    e->add_mesh(nav_corner_markers(*m.nav_mesh));
    e->compute_local_bounds();
  }
  if (!find_marker_entity(m, water_marker_owner)) {
    entity* e = new_marker(m, water_marker_owner);
    auto water = marker_mesh();
    // The plane lies at the mission's water level at the time it is made.
    const float z = m.water_level;
    add_quad(*water, vec3(-water_extent, -water_extent, z), vec3(water_extent, -water_extent, z),
             vec3(water_extent, water_extent, z), vec3(-water_extent, water_extent, z), water_colour);
    e->add_mesh(std::move(water));
    e->compute_local_bounds();
  }
}

}  // namespace hm
