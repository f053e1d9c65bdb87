/*
 * Builds the mission's hidden sun and editor-cursor entities, and later places or hides the
 * cursor. The cursor's ring and cross are made here from flat strips in the additive vertex-colour
 * material, on top of an "edit_cursor" mesh when the resources have one. show_edit_cursor does
 * nothing until create_sun_and_edit_cursor has set m.cursor_entity.
 */
#include "mission/setup/edit_cursor.h"

#include <cmath>
#include <memory>

#include "engine/resource/material.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"
#include "mission/records/mission.h"
#include "render/entity/entity.h"
#include "render/scene/scene_world.h"

namespace hm {

namespace {

// One full turn in radians, which the ring's segments divide evenly.
constexpr float full_turn = 6.2831853f;
// The sun's mesh is made at a size for the sky's distance.
constexpr float sun_scale = 1.0f;

std::unique_ptr<mesh> additive_mesh(const char* name) {
  auto out = std::make_unique<mesh>();
  out->name = name;
  out->set_material(static_cast<material*>(g_resource_manager.find(material_resource_type_id, ruv_string("vertex_color_add_mat"))));
  return out;
}

// A flat strip from a to b, `width` across, facing up.
void add_strip(mesh& out, const vec3& a, const vec3& b, float width) {
  // The side direction lies in the ground plane; a strip of zero length or one pointing straight
  // up has none, so it adds nothing.
  vec3 across = cross_product(b - a, vec3(0.0f, 0.0f, 1.0f));
  if (across.normalize() <= 0.0f) return;
  across = across * (0.5f * width);
  const vec3 up(0.0f, 0.0f, 1.0f);
  const vec3 corners[4] = {a - across, b - across, b + across, a + across};
  std::int32_t v[4];
  for (int i = 0; i < 4; ++i) v[i] = out.add_vertex(out.add_point(corners[i]), 0.0f, 0.0f, edit_cursor_colour, up);
  // The quad is split into two triangles along its v0-v2 diagonal.
  out.add_face(v[0], v[1], v[2]);
  out.add_face(v[0], v[2], v[3]);
}

std::unique_ptr<mesh> ring_mesh() {
  auto out = additive_mesh("edit_cursor_ring");
  for (int i = 0; i < edit_cursor_ring_segments; ++i) {
    // With 32 segments, segment i runs from i/32 to (i+1)/32 of a turn; the last ends at a full
    // turn, closing the ring.
    const float a0 = full_turn * static_cast<float>(i) / static_cast<float>(edit_cursor_ring_segments);
    const float a1 = full_turn * static_cast<float>(i + 1) / static_cast<float>(edit_cursor_ring_segments);
    add_strip(*out, vec3(std::cos(a0), std::sin(a0), edit_cursor_lift), vec3(std::cos(a1), std::sin(a1), edit_cursor_lift),
              edit_cursor_ring_width);
  }
  return out;
}

std::unique_ptr<mesh> cross_mesh() {
  auto out = additive_mesh("edit_cursor_cross");
  const float l = edit_cursor_cross_half_length;
  add_strip(*out, vec3(-l, 0.0f, edit_cursor_lift), vec3(l, 0.0f, edit_cursor_lift), edit_cursor_ring_width);
  add_strip(*out, vec3(0.0f, -l, edit_cursor_lift), vec3(0.0f, l, edit_cursor_lift), edit_cursor_ring_width);
  return out;
}

}  // namespace

void create_sun_and_edit_cursor(mission& m, const vec3& sun_colour) {
  if (!m.scene) return;
  if (const mesh* sun = g_resource_manager.find_mesh(ruv_string("sun"))) {
    entity* e = m.scene->create_entity(strategic_entity_type);
    std::unique_ptr<mesh> copy = sun->create_copy();
    copy->make_geometry_own();
    copy->multiply_vertex_colors(sun_colour.x, sun_colour.y, sun_colour.z);
    e->add_mesh(std::move(copy));
    e->set_frame_and_scale(frame::identity(), vec3(sun_scale, sun_scale, sun_scale));
    e->visible = 0;
    m.sun_entity = e;
  }
  entity* cursor = m.scene->create_entity(strategic_entity_type);
  // Without an "edit_cursor" mesh, the cursor still shows the ring and the cross.
  if (const mesh* own = g_resource_manager.find_mesh(ruv_string("edit_cursor"))) cursor->add_mesh(own->create_copy());
  cursor->add_mesh(ring_mesh());
  cursor->add_mesh(cross_mesh());
  // Bounds are computed only after every mesh is added, so they cover all of them.
  cursor->compute_local_bounds();
  cursor->visible = 0;
  m.cursor_entity = cursor;
}

void show_edit_cursor(mission& m, const vec3* at, float radius) {
  entity* cursor = m.cursor_entity;
  if (cursor == nullptr) return;
  // A radius that is zero, negative or NaN also hides the cursor.
  if (at == nullptr || !(radius > 0.0f)) {
    cursor->visible = 0;
    return;
  }
  frame f = frame::identity();
  f.origin = *at;
  // Only x and y are scaled, so the lift stays 0.05; a radius of 3 gives a ring of radius 3 with
  // strips 0.12 wide.
  cursor->set_frame_and_scale(f, vec3(radius, radius, 1.0f));
  cursor->visible = 1;
}

}  // namespace hm
