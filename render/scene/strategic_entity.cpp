/*
 * Runs a scene entity that carries particle systems, an optional posed skeleton and collision
 * bodies owned by its scene. advance refreshes its bounds, particles, skeleton and meshes each
 * step, and moves the attached bodies when the entity has moved. submit_meshes draws the skeleton,
 * the base meshes, the character shadow and the particle quads, but only while the entity is
 * visible. Bodies join through attach_body, which hands them to the owner scene and keeps only
 * their pointers.
 */
#include "render/scene/strategic_entity.h"

#include "engine/collision/body_part.h"
#include "engine/core/log.h"
#include "engine/resource/mesh.h"
#include "engine/resource/particle_system.h"
#include "render/entity/render_view.h"
#include "render/scene/scene_world.h"
#include "render/entity/skeleton_instance.h"

namespace hm {

strategic_entity::strategic_entity() = default;

strategic_entity::~strategic_entity() {
  animated_skeleton.reset();
  particle_instances.clear();
}

void strategic_entity::advance(float time) {
  // The radius is rebuilt every step: it starts at the bounding radius, and the loop below raises
  // it to the largest particle system radius.
  radius = bounding_radius;
  if (body) {
    body->transform_to_frame(frame);
    world_box_max = body->get_bounding_max();
    world_box_min = body->get_bounding_min();
  } else {
    world_box_min = world_box_max = frame.origin;
  }
  for (auto& p : particle_instances) {
    p->update(time, frame);
    if (p->radius > radius) radius = p->radius;
  }
  if (animated_skeleton) animated_skeleton->update(time, frame);
  previous_frame = frame;
  moved_last_step = moved;
  moved = 0;
  for (auto& m : meshes) {
    if (m) m->update_particle_systems(time, frame);
  }
  if (has_moved() && owner) {
    // The bodies receive a copy of the frame with orthonormalized axes, while the entity's own
    // frame stays unchanged.
    hm::frame placed = frame;
    placed.orthonormalize();
    for (body_part* b : attached_bodies) {
      b->transform_to_frame(placed);
      owner->move_body(*b);
    }
  }
  end_shadow_step(shadow_meshes[0].get());
}

void strategic_entity::submit_meshes(mesh_render_view& view, reflection_info& reflection) {
  if (!visible) return;
  if (animated_skeleton) animated_skeleton->render(view, frame, lod_factor);
  entity::submit_meshes(view, reflection);
  submit_character_shadow(*this, *this, view);
  for (auto& p : particle_instances) p->build_quads(view);
}

void strategic_entity::set_mesh_visibility_mask(std::uint32_t mask) {
  for (auto& m : meshes) {
    if (m) m->visibility_mask = mask;
  }
  if (!animated_skeleton) return;
  for (const bone_attachment& b : animated_skeleton->attachments()) {
    for (auto& m : b.meshes) {
      if (m) m->visibility_mask = mask;
    }
    for (auto& g : b.lod_groups) {
      if (!g) continue;
      for (auto& level : g->lods) {
        for (mesh* m : level) {
          if (m) m->visibility_mask = mask;
        }
      }
    }
  }
}

void strategic_entity::add_particle_system(std::unique_ptr<particle_system_instance> instance) {
  if (instance) particle_instances.push_back(std::move(instance));
}

void strategic_entity::clear_particle_systems() { particle_instances.clear(); }

int strategic_entity::find_particle_system(int id) const { return find_last_particle_system(particle_instances, id); }

body_part* strategic_entity::attach_body(std::unique_ptr<body_part> b) {
  if (!b) return nullptr;
  if (!owner) ruv_error("Unable to attach a body to entity %d: it is in no scene", id);
  b->set_owner_id(id);
  // The scene takes ownership, and the entity keeps only the pointer that add_body returns;
  // advance moves that pointer's body with the frame.
  body_part* placed = owner->add_body(std::move(b));
  attached_bodies.push_back(placed);
  return placed;
}

}  // namespace hm
