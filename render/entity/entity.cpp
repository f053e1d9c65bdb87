/*
 * Keeps an entity's placement, meshes and bounds, reads it from a stream and queues its meshes for
 * drawing. set_frame_and_scale multiplies the scale into the frame's axes and then recomputes the
 * local bounds. advance saves the previous frame and move flag each step. skeleton_entity adds an
 * animated skeleton, attached meshes, particle systems and, as its own character_shadow_caster,
 * the per-step shadow bookkeeping. Its advance closes the shadow step.
 */
#include "render/entity/entity.h"

#include <bit>

#include "engine/collision/body_part.h"
#include "engine/core/log.h"
#include "engine/core/memory/prefetch.h"
#include "engine/core/stream.h"
#include "engine/core/ruv_string.h"
#include "engine/resource/records/body.h"
#include "engine/resource/material.h"
#include "engine/resource/mesh_render_view.h"
#include "engine/resource/particle_system.h"
#include "engine/resource/resource_manager.h"
#include "engine/resource/skeleton.h"
#include "render/entity/skeleton_instance.h"

namespace hm {

// True when the low bits of t equal w and w has no bits above them; w = 0 matches any kind. For
// example, w = 5 (0b0101) matches t = 21 (0b10101), since they first differ at bit 4 and 5 >> 4 is
// 0, but not t = 7, since 5 >> 1 is 2. The early return is needed: equal kinds give differ 0, for
// which countr_zero is 32 and the shift would be undefined.
bool entity_is_of_kind(int t, int w) {
  if (t == w) return true;
  const unsigned differ = static_cast<unsigned>(t) ^ static_cast<unsigned>(w);
  return (static_cast<unsigned>(w) >> std::countr_zero(differ)) == 0;
}

entity::entity() { bounds.reset(); }

entity::~entity() = default;

// With a body, the world box comes from the body moved to the frame; without one, it collapses to
// the frame's origin.
void entity::refresh_world_bounds() {
  previous_frame = frame;
  if (body) {
    body->transform_to_frame(frame);
    world_box_min = body->get_bounding_min();
    world_box_max = body->get_bounding_max();
  } else {
    world_box_min = frame.origin;
    world_box_max = frame.origin;
  }
}

// Only meshes, not the LOD groups, add to the bounds. Each mesh box's eight corners pass through
// its local frame scaled by the entity's scale. For example, a box 0..1 under an identity local
// frame with scale 2 gives bounds 0..2, centre (1, 1, 1) and radius √3. The returned centre has
// the scale divided back out: (0.5, 0.5, 0.5).
vec3 entity::compute_local_bounds() {
  bounds.reset();
  for (const auto& m : meshes) {
    if (!m || m->bbox.is_empty()) continue;
    hm::frame f = m->local_frame;
    f.rot.s *= scale.x;
    f.rot.f *= scale.y;
    f.rot.u *= scale.z;
    const vec3& lo = m->bbox.min;
    const vec3& hi = m->bbox.max;
    for (int c = 0; c < 8; ++c) {
      const vec3 corner((c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z);
      bounds.add_point(f.transform_point_to_global(corner));
    }
  }
  if (!bounds.is_empty()) {
    bounds.center = vec3((bounds.min.x + bounds.max.x) * 0.5f, (bounds.min.y + bounds.max.y) * 0.5f,
                         (bounds.min.z + bounds.max.z) * 0.5f);
    bounds.radius = (bounds.max - bounds.center).length();
  }
  bounding_radius = bounds.radius;
  // A zero scale component leaves that coordinate as it is rather than making
  // it infinite.
  bounding_centre = vec3(scale.x != 0.0f ? bounds.center.x / scale.x : bounds.center.x,
                         scale.y != 0.0f ? bounds.center.y / scale.y : bounds.center.y,
                         scale.z != 0.0f ? bounds.center.z / scale.z : bounds.center.z);
  return bounding_centre;
}

// The base step ignores time; moved moves into moved_last_step and is cleared for the new step.
void entity::advance(float time) {
  (void)time;
  previous_frame = frame;
  moved_last_step = moved;
  moved = 0;
}

namespace {

// The reflection record from a water mesh's first point.
void note_reflection(const mesh& m, const hm::frame& parent, reflection_info& reflection) {
  // Only meshes with a reflective material and at least one point count; with several, the last
  // one noted sets the height, the world z of its first point.
  if (!m.mat || !(m.mat->flags & material_flag_reflective) || m.get_points().empty()) return;
  reflection.found = 1;
  const vec3 local = m.local_frame.transform_point_to_global(m.get_points()[0].position);
  reflection.height = parent.transform_point_to_global(local).z;
}

// The entity's colour factor for the meshes it queues, white again after.
class queued_color_factor {
 public:
  // Restores whatever factor the view had, so nested scopes unwind in order.
  queued_color_factor(mesh_render_view& view, const color& factor) : view_(view), kept_(view.queued_color_factor) {
    view.queued_color_factor = factor;
  }
  ~queued_color_factor() { view_.queued_color_factor = kept_; }
  queued_color_factor(const queued_color_factor&) = delete;
  queued_color_factor& operator=(const queued_color_factor&) = delete;

 private:
  mesh_render_view& view_;
  color kept_;
};

}  // namespace

// A mesh with no material gets the "default" material on the mesh itself, so the change lasts past
// this call. An LOD group records a reflection only from the first mesh of its first LOD.
void entity::submit_meshes(mesh_render_view& view, reflection_info& reflection) {
  if (!visible) return;
  const queued_color_factor factor(view, color_factor);
  for (const auto& m : meshes) {
    if (!m) continue;
    if (!m->mat) m->set_material(g_resource_manager.get_material(ruv_string("default")));
    note_reflection(*m, frame, reflection);
    m->render(view, frame);
  }
  for (const auto& group : lod_mesh_groups) {
    if (!group) continue;
    group->select_lod(lod_factor);
    if (group->lod_count >= 1 && !group->lods[0].empty() && group->lods[0][0]) {
      note_reflection(*group->lods[0][0], frame, reflection);
    }
    group->render(view, frame);
  }
}

namespace {

// A copy, so changes to one entity's mesh (material, winding) leave the shared resource alone.
std::unique_ptr<mesh> copy_of_named_mesh(const ruv_string& name) {
  return g_resource_manager.get_mesh(name)->create_copy();
}

}  // namespace

// Record layout: body name or "none", frame, mesh count, then that many mesh names. A "none" name
// leaves its slot null, so mesh positions keep the record's order.
void entity::read(stream& s) {
  ruv_string body_name;
  s.read_string(body_name);
  if (body_name != "none") {
    body = g_resource_manager.get_body(body_name)->instantiate();
  }
  read_frame(s, frame);
  std::int32_t count = 0;
  s.read_int(count);
  // Every slot needs at least a name's length word: a count the stream cannot
  // hold is a broken record, not an allocation request.
  if (count < 0 || static_cast<std::size_t>(count) > s.unread().size()) {
    ruv_error("Unable to read entity: bad mesh count %d in %s", count, s.name.c_str());
  }
  meshes.clear();
  meshes.resize(static_cast<std::size_t>(count));
  for (auto& slot : meshes) {
    ruv_string name;
    s.read_string(name);
    if (name != "none") slot = copy_of_named_mesh(name);
  }
}

// Nothing is written.
void entity::write(stream& s) const { (void)s; }

void entity::clear_meshes() {
  meshes.clear();
  lod_mesh_groups.clear();
}

// The frame's axes carry the scale from here on, so they are no longer unit length. The scale is
// also kept alone, which lets compute_local_bounds divide it out.
void entity::set_frame_and_scale(const hm::frame& f, const vec3& s) {
  frame = f;
  scale = s;
  frame.rot.s *= s.x;
  frame.rot.f *= s.y;
  frame.rot.u *= s.z;
  compute_local_bounds();
}

// An odd number of negative components mirrors the mesh and reverses triangle winding: (-1, 1, 1)
// gives 1, (-1, -1, 1) gives 0. Any zero component gives a product of 0, which counts as not
// mirrored.
void wind_meshes_for_scale(entity& e, const vec3& scale) {
  const std::uint32_t mirrored = scale.x * scale.y * scale.z < 0.0f ? 1u : 0u;
  for (const auto& m : e.meshes) {
    if (m) m->flip_winding = mirrored;
  }
}

skeleton_entity::skeleton_entity() = default;
skeleton_entity::~skeleton_entity() = default;

// The base step runs first, so the skeleton and particles follow the current frame. The shadow
// step ends last, with the first shadow mesh, so that mesh can drop a texture that goes back to
// the pool.
void skeleton_entity::advance(float time) {
  entity::advance(time);
  if (animated_skeleton) animated_skeleton->update(time, frame);
  for (auto& p : particle_instances) p->update(time, frame);
  end_shadow_step(shadow_meshes[0].get());
}

// Stage 2 fetches the skeleton instance itself and stage 1 its pose state; other stages, or no
// skeleton, fetch nothing.
void skeleton_entity::prefetch_advance(int stage) const {
  const skeleton_instance* s = animated_skeleton.get();
  if (s == nullptr) return;
  if (stage == 2) {
    prefetch_bytes<sizeof(skeleton_instance)>(s);
  } else if (stage == 1) {
    s->prefetch_pose_state();
  }
}

void skeleton_entity::add_particle_system(std::unique_ptr<particle_system_instance> instance) {
  // A null instance is ignored.
  if (instance) particle_instances.push_back(std::move(instance));
}

void skeleton_entity::read(stream& s) {
  entity::read(s);
  ruv_string name;
  s.read_string(name);
  // "none" means no skeleton and no attachment list follows.
  if (name == "none") return;
  animated_skeleton = std::make_unique<skeleton_instance>(clock_real_time);
  skeleton* resource = g_resource_manager.get_skeleton(name);
  // The attachment list is read only once the skeleton resource is found, since bone indices are
  // checked against it.
  if (!resource) return;
  animated_skeleton->set_skeleton(*resource);
  s.read_int(attachment_count);
  if (attachment_count < 0 || static_cast<std::size_t>(attachment_count) > s.unread().size()) {
    ruv_error("Unable to read entity: bad attachment count %d in %s", attachment_count, s.name.c_str());
  }
  for (std::int32_t i = 0; i < attachment_count; ++i) {
    std::int32_t bone = 0;
    ruv_string mesh_name;
    s.read_int(bone);
    s.read_string(mesh_name);
    if (mesh_name == "none") continue;
    // A bone the skeleton lacks is logged and skipped; its entry is already read, so the stream
    // stays in step for the next one.
    if (bone < 0 || bone >= animated_skeleton->bone_count) {
      log_line(std::string("WARNING: skipping attachment of mesh ") + mesh_name.c_str() + " to bone " +
               std::to_string(bone) + ", which skeleton " + name.c_str() + " lacks\n");
      continue;
    }
    animated_skeleton->attachment(bone).meshes.push_back(copy_of_named_mesh(mesh_name));
  }
}

void skeleton_entity::submit_skinned_meshes(mesh_render_view& view) {
  if (!visible) return;
  {
    const queued_color_factor factor(view, color_factor);
    for (const auto& m : meshes) {
      if (m) m->render(view, frame);
    }
    if (animated_skeleton) animated_skeleton->render(view, frame, lod_factor);
  }
  for (auto& p : particle_instances) p->build_quads(view);
  // The entity passes itself twice, as the entity and as its own shadow caster.
  submit_character_shadow(*this, *this, view);
}

// A rider's skeleton is drawn into this entity's shadow texture through linked_entity_id; null
// clears it to -1.
void skeleton_entity::carry_rider(skeleton_entity* rider) {
  rider_entity = rider;
  linked_entity_id = rider ? rider->id : -1;
}


}  // namespace hm
