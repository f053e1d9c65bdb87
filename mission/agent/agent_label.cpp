#include "mission/agent/agent_label.h"

#include <cmath>
#include <memory>

#include "engine/resource/material.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "render/entity/entity.h"
#include "render/scene/scene_world.h"
#include "render/view/text_mesh.h"

namespace hm {

void create_agent_label(mission& m, agent& a) {
  if (!m.scene) return;
  auto label = std::make_unique<entity>();
  auto text = std::make_unique<mesh>();
  // The engine's core materials hold it; a label without it would draw in
  // the fallback material, so none is better than that.
  if (resource* found = g_resource_manager.find(material_resource_type_id, ruv_string("agent_name")))
    text->set_material(static_cast<material*>(found));
  label->add_mesh(std::move(text));
  label->visible = 0;
  label->set_frame(agent_label_frame(a.position(), a.label_height, m.view_camera_position));
  a.label_entity = m.scene->adopt_entity(std::move(label));
  a.label_refresh = 1;
}

void write_agent_label(agent& a, const agent_label& label, const font_details* font, bool names_shown) {
  entity* e = a.label_entity;
  if (e == nullptr || e->meshes.empty() || !e->meshes[0]) return;
  mesh& text = *e->meshes[0];
  if (font != nullptr && !label.text.empty()) {
    vec3 size;
    const vec3 glyph(label.scale, label.scale, label.scale);
    // Centred on the entity's origin: the line runs across a rectangle
    // reaching far to either side, so that nothing is shrunk.
    build_text_mesh_fresh(*font, size, label.text, vec3(-50.0f, label.scale, 0.0f), label.colour, glyph, text,
                          vec3(-50.0f, 0.0f, 0.0f), vec3(50.0f, 0.0f, 0.0f), text_flag_center | text_flag_no_shrink);
  } else {
    text.clear_geometry();
  }
  e->compute_local_bounds();
  e->visible = names_shown && !label.text.empty() && a.agent_entity != nullptr ? 1 : 0;
  a.label_shown = e->visible;
}

frame agent_label_frame(const vec3& position, float height, const vec3& camera) {
  frame f = frame::identity();
  f.origin = position + vec3(0.0f, 0.0f, height);
  // The text lies in the frame's side and forward axes: forward is up, and
  // the face (the up axis) looks at the camera across the ground.
  vec3 face(camera.x - f.origin.x, camera.y - f.origin.y, 0.0f);
  if (face.normalize() <= 1e-4f) face = vec3(0.0f, -1.0f, 0.0f);
  f.rot.f = vec3(0.0f, 0.0f, 1.0f);
  f.rot.u = face;
  f.rot.s = cross_product(f.rot.f, f.rot.u);
  return f;
}

void place_agent_label(const mission& m, agent& a) {
  // A hidden label is not drawn, and most are hidden (the enemy's, the
  // horses'): each would cost a read of its entity and a new place in the
  // scene every step. A label is shown only by write_agent_label, in the
  // agent's frame just before this, so it is placed before it is drawn.
  if (a.label_entity == nullptr || a.label_shown == 0) return;
  a.label_entity->set_frame(agent_label_frame(a.position(), a.label_height, m.view_camera_position));
}

}  // namespace hm
