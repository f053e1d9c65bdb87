/*
 * Keeps missiles that hit a shield or a body on the agent's skeleton. For each shield slot,
 * `stick_missile_in_shield` creates on first use one `lod_mesh_group` holding a single merged
 * mesh, attaches it to `shield_bone` and records it in `a.shield_missiles`. It then appends each
 * later missile into that mesh at a place computed in the bone's space. `stick_missile_in_body`
 * attaches a separate mesh to the struck bone.
 */
#include "mission/weapons/shield_missiles.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "engine/resource/lod_mesh_group.h"
#include "engine/resource/mesh.h"
#include "mission/agent/agent_queries.h"
#include "mission/agent/item_visibility.h"
#include "mission/missile/missile_flight.h"
#include "mission/records/agent.h"
#include "mission/records/missile.h"
#include "render/entity/entity.h"
#include "render/entity/skeleton_instance.h"

namespace hm {

namespace {

constexpr float shield_centre_y = 0.23f;
constexpr float shield_reach = 0.19f;
constexpr float bow_arrow_scale = 0.87f;

}  // namespace

// The strike point is pulled along its own direction to within 0.19 of the centre at y 0.23; for
// example, (0.3, 0.23) becomes (0.19, 0.23), and a point at the centre stays there. Depth falls by
// up to 0.01 at random and by 0.0005 per unit of speed. x is clamped, then x and y are jittered by
// ±0.01.
vec3 place_missile_on_shield(vec3 o, float speed, float (*unit)()) {
  const vec3 v(o.x, o.y - shield_centre_y, 0.0f);
  const float length = v.length();
  const float l = std::clamp(length, 0.0f, shield_reach);
  if (length > 1e-10f) {
    o.x = l * v.x / length;
    o.y = l * v.y / length + shield_centre_y;
  } else {
    o.x = 0.0f;
    o.y = l + shield_centre_y;
  }
  o.z = 0.05f - (unit() * 0.01f + speed * 0.0005f);
  o.x = std::clamp(o.x, -0.45f, 0.2f);
  o.x += (unit() - 0.5f) * 0.02f;
  o.y += (unit() - 0.5f) * 0.02f;
  return o;
}

void stick_missile_in_shield(agent& a, const missile& mi, float (*unit)()) {
  const int slot = a.wielded_slots[1];
  if (slot < 0 || slot >= equipment_slot::weapon_count || get_wielded_item(a, 1).get_kind() == nullptr ||
      mi.launcher.kind < 0) {
    return;
  }
  const item_kind* kind = missile_sticking_item(mi).get_kind();
  // A kind whose capability bits under 0xff000 equal exactly 0x10000 leaves nothing stuck.
  if (kind == nullptr || (static_cast<std::uint32_t>(kind->capabilities) & 0xff000u) == 0x10000u) return;
  if (a.agent_entity == nullptr) return;
  skeleton_instance* skeleton = a.agent_entity->animated_skeleton.get();
  // Both the declared bone count and the bones array must reach beyond `shield_bone` before that
  // bone is posed.
  if (skeleton == nullptr || skeleton->bone_count <= shield_bone ||
      static_cast<int>(skeleton->bones.size()) <= shield_bone) {
    return;
  }
  std::unique_ptr<mesh> stuck = make_stuck_missile_mesh(mi);
  if (stuck == nullptr) return;

  // The group hangs where the shield shows (the place is worked out below
  // in the shield bone's space, the bone a held shield hangs on), and goes
  // with it when it is slung, dropped or broken.
  hang_shield_missiles(a);
  // A reference into the agent's per-slot table, so the group stored here is found by later hits
  // on the same slot. The group is kept as a raw pointer, while the `unique_ptr` itself moves into
  // `attach_to_bone`.
  lod_mesh_group*& group = a.shield_missiles[static_cast<std::size_t>(slot)];
  if (group == nullptr) {
    auto made = std::make_unique<lod_mesh_group>();
    auto merged = std::make_unique<mesh>();
    // The merged mesh starts empty and takes the material of the missile that creates it.
    merged->set_material(stuck->mat);
    made->add_mesh(0, merged.get());
    made->owned_meshes.push_back(std::move(merged));
    group = made.get();
    skeleton->attach_to_bone(shield_bone, std::move(made));
    hang_shield_missiles(a);
  }
  const item_kind* launcher = mi.launcher.get_kind();
  if (launcher != nullptr && launcher->type() == item_type::bow) stuck->scale_uniform(bow_arrow_scale);

  const frame shield =
      a.agent_entity->frame.transform_frame_to_global(skeleton->pose_frame(shield_bone));
  // The flight frame points forward along the missile, has world up as up and sits at the
  // missile's position. It is then expressed in the shield bone's space.
  frame flight;
  flight.rot.f = mi.direction;
  flight.rot.u = vec3(0.0f, 0.0f, 1.0f);
  flight.orthonormalize();
  flight.origin = mi.position;
  frame local = shield.transform_frame_to_local(flight);
  local.origin = place_missile_on_shield(local.origin, mi.speed, unit);

  // A group whose level 0 holds no mesh receives nothing.
  if (group->lods[0].empty() || group->lods[0][0] == nullptr) return;
  stuck->make_geometry_own();
  stuck->make_faces_own();
  group->lods[0][0]->append_mesh_whole(*stuck, local);
}

void stick_missile_in_body(agent& a, const missile& mi, const blow& b) {
  if (a.agent_entity == nullptr) return;
  skeleton_instance* skeleton = a.agent_entity->animated_skeleton.get();
  if (skeleton == nullptr || b.bone < 0 || b.bone >= skeleton->bone_count ||
      b.bone >= static_cast<int>(skeleton->bones.size()))
    return;
  const item_kind* kind = missile_sticking_item(mi).get_kind();
  if (kind == nullptr) return;
  std::unique_ptr<mesh> stuck = make_stuck_missile_mesh(mi);
  if (stuck == nullptr) return;
  frame at;
  at.rot.f = get_normalized(b.direction);
  at.rot.u = vec3(0.0f, 0.0f, 1.0f);
  at.orthonormalize();
  // The mesh's origin is moved back along the blow by 0.7 of `weapon_length`, in hundredths; a
  // length of 100 puts it 0.7 back from the hit.
  at.origin = b.hit_position - at.rot.f * (0.7f * static_cast<float>(kind->weapon_length) * 0.01f);
  const frame bone_in_world = a.agent_entity->frame.transform_frame_to_global(skeleton->pose_frame(b.bone));
  const frame local = frame_in_scaled_frame(bone_in_world, at).transform_frame_to_global(stuck->local_frame);
  skeleton->attach_mesh_to_bone(b.bone, std::move(stuck), local);
}

// Divides each dot product by the axis's squared length, which undoes the parent's scale: with
// axis (2,0,0) and d (1,0,0) the coordinate is 2/4 = 0.5, and 0.5·(2,0,0) gives d back. A zero
// axis gives 0, and the axes of g are projected without subtracting the origin.
frame frame_in_scaled_frame(const frame& parent, const frame& g) {
  const auto project = [&parent](const vec3& d) {
    const auto along = [&d](const vec3& axis) {
      const float l2 = axis.length_squared();
      return l2 > 0.0f ? dot_product(d, axis) / l2 : 0.0f;
    };
    return vec3(along(parent.rot.s), along(parent.rot.f), along(parent.rot.u));
  };
  frame out;
  out.origin = project(g.origin - parent.origin);
  out.rot = rotation{project(g.rot.s), project(g.rot.f), project(g.rot.u)};
  return out;
}

}  // namespace hm
