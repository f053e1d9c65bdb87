// The grass of the flora cells: built a cell at a time when a camera first
// comes near it, then shown and hidden by the camera's distance, so that a
// large terrain never builds or draws the grass far from the eye.
#include <algorithm>
#include <cmath>

#include "engine/resource/mesh.h"
#include "render/entity/entity.h"
#include "render/terrain/terrain_generator.h"

namespace hm {

namespace {

constexpr std::int32_t flora_slots = 48;
constexpr float grass_cell_size = 20.0f;
// How far beyond its own radius a cell is built and shown.
constexpr float grass_reach = 36.0f;
// The blades' frame: the camera's axes at this scale about the middle of a
// unit cube.
constexpr float blade_frame_scale = 0.0125f;

float ground_distance(const vec3& a, const vec3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

std::int32_t grass_cell_of(float at, std::int32_t cells) {
  return std::clamp(static_cast<std::int32_t>(std::floor(at / grass_cell_size)), 0, cells - 1);
}

// The cell entity's mesh that takes a plant of this material: one already of
// it, else the still empty first mesh (which then takes the plant's look),
// else a new one.
mesh& mesh_for_material(entity& e, material* mat) {
  for (auto& m : e.meshes)
    if (m && m->mat == mat) return *m;
  if (!e.meshes.empty() && e.meshes.front() && e.meshes.front()->vertices.empty()) {
    e.meshes.front()->set_material(mat);
    return *e.meshes.front();
  }
  auto m = std::make_unique<mesh>();
  m->flags |= 0x10000000u;
  m->set_material(mat);
  e.add_mesh(std::move(m));
  return *e.meshes.back();
}

}  // namespace

void terrain_generator::build_grass_cell(std::int32_t x, std::int32_t y) {
  const std::size_t slot = static_cast<std::size_t>(x * flora_slots + y);
  grass_built[slot] = 1;
  entity* e = grass_entities[slot];
  if (!e) return;
  const bool light = !(pixel_shaders && plant_shadows != 0);
  for (placed_item& item : placed_items[2].items) {
    const vec3& p = item.placement.origin;
    if (grass_cell_of(p.x, grass_cells_x) != x || grass_cell_of(p.y, grass_cells_y) != y) continue;
    const mesh* source = placed_item_mesh(item);
    if (!source) continue;
    mesh& into = mesh_for_material(*e, source->mat);
    const std::int32_t first = static_cast<std::int32_t>(into.vertices.size());
    // Each tuft takes the ground's tint where it stands.
    into.append_mesh(*source, scaled_placement(item), -1, color_to_argb(vertex_color_variation(p)));
    const std::int32_t count = static_cast<std::int32_t>(into.vertices.size()) - first;
    if (light && !item.lit) light_item_vertices(item, into, first, count, false);
    item.lit = true;
  }
  for (auto& m : e->meshes) {
    if (!m || m->vertices.empty()) continue;
    m->compute_bounding_box();
    m->mark_vertices_changed();
    m->mark_faces_changed();
  }
  // A cell whose grass drew nothing keeps the box place_flora gave it.
  const bool any = std::any_of(e->meshes.begin(), e->meshes.end(), [](const auto& m) { return m && !m->vertices.empty(); });
  if (any) e->compute_local_bounds();
}

void terrain_generator::update_flora_visibility(const frame& eye) {
  for (std::int32_t x = 0; x < grass_cells_x; ++x) {
    for (std::int32_t y = 0; y < grass_cells_y; ++y) {
      const std::size_t slot = static_cast<std::size_t>(x * flora_slots + y);
      entity* e = grass_entities[slot];
      if (!e) continue;
      if (!grass_built[slot] && ground_distance(eye.origin, e->bounds.center) < e->bounds.radius + grass_reach)
        build_grass_cell(x, y);
      const bool has_meshes =
          std::any_of(e->meshes.begin(), e->meshes.end(), [](const auto& m) { return m && !m->vertices.empty(); });
      if (!grass_built[slot] || !has_meshes) {
        e->visible = 0;
        continue;
      }
      const bool near = ground_distance(eye.origin, e->world_bounding_centre()) <= e->get_bounding_radius() + grass_reach;
      e->visible = near ? 1 : 0;
      if (!near) continue;
      frame blades;
      blades.rot.s = eye.rot.s * blade_frame_scale;
      blades.rot.f = eye.rot.f * blade_frame_scale;
      blades.rot.u = eye.rot.u * blade_frame_scale;
      blades.origin = vec3(0.5f, 0.5f, 0.5f);
      e->meshes.front()->second_frame = blades;
    }
  }
}

}  // namespace hm
