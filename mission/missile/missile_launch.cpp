/*
 * Works out how fast a ranged shot leaves an agent's weapon, where it leaves and in which
 * direction, and stores the result as a new missile record with a scene entity. release_missile
 * drives the launch. It reads the release point from the agent's pose and turns a rider's aim. It
 * adds an AI spread from compute_missile_spread and three random draws, then finds the ammunition
 * slot and wobbles the aim within a cone. Finally it calls add_missile, which gets the launch
 * speed from get_missile_speed. Callers get the missile's pool slot index back and use it to reach
 * the record.
 */
#include "mission/missile/missile_launch.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/random.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"
#include "engine/settings/game_options.h"
#include "mission/agent/agent_queries.h"
#include "mission/records/agent.h"
#include "mission/records/missile.h"
#include "mission/records/mission.h"
#include "mission/records/mission_services.h"
#include "render/entity/entity.h"
#include "render/entity/skeleton_instance.h"
#include "render/scene/scene_world.h"
#include "script/host/script_host.h"

namespace hm {

namespace {

// Bounding radius of each missile entity; the entity's bounding centre is also offset by this much
// along its y axis.
constexpr float missile_entity_radius = 0.5f;
// Role passed to the ammunition's get_mesh_for_role to pick the mesh of a shot that is not a
// thrown weapon.
constexpr int stuck_missile_mesh_role = 2;
constexpr float rand_unit = 6.322312e-5f;         // 1 / 15817

// An agent without a troop (troop < 0) counts as level 0 in every skill; otherwise the current
// script host's module gives the effective level.
int skill_of(const agent& a, int skill) {
  return a.troop >= 0 ? current_script_host().module->troop_effective_skill_level(a.troop, skill) : 0;
}

// When the mount index is set but get_agent finds no such agent, the rider's own forward speed is
// used.
float shooter_forward_speed(const mission& m, const agent& a) {
  if (a.mount >= 0) {
    // Only the part of the horse's speed along the rider's turned aim is
    // carried into the shot.
    if (const agent* mount = m.get_agent(a.mount)) return mount->forward_speed * std::cos(a.rider_turn_angle);
  }
  return a.forward_speed;
}

// Gives an integer 0..15816 as a float; each call advances the shared random sequence, so
// release_missile's three draws use three values. Times rand_unit it lies in [0, 1), so 0.5 minus
// it lies in (-0.5, 0.5].
float draw() { return static_cast<float>(random_next() % 15817); }

// Bows take arrows, crossbows take bolts, and pistols and muskets take bullets; every other
// launcher takes nothing here, because find_missile_ammunition_slot matches thrown weapons by kind
// instead.
bool ammunition_fits(int launcher_type, int ammunition_type) {
  switch (launcher_type) {
    case item_type::bow: return ammunition_type == item_type::arrows;
    case item_type::crossbow: return ammunition_type == item_type::bolts;
    case item_type::pistol:
    case item_type::musket: return ammunition_type == item_type::bullets;
    default: return false;
  }
}

// Where a shot leaves the agent's hands: between bones 9 and 19 of its pose,
// a little ahead along bone 9. A pose no step has made yet (the agent's
// first frame) is made now, not read as the bones stood before.
vec3 release_position(agent& a) {
  const entity* body = a.agent_entity;
  skeleton_instance* skeleton = body != nullptr ? a.agent_entity->animated_skeleton.get() : nullptr;
  // Both counts must exceed 19 so that pose_frame(19) is in range.
  if (skeleton == nullptr || skeleton->bone_count <= 19 || skeleton->bones.size() <= 19) {
    // No pose to read: the shot leaves at shoulder height.
    return a.position() + vec3(0.0f, 0.0f, a.mount >= 0 ? 2.3f : 1.4f);
  }
  skeleton->ensure_pose();
  const frame& b9 = skeleton->pose_frame(9);
  const frame& b19 = skeleton->pose_frame(19);
  // The 0.65/0.35 blend puts the point nearer bone 9; it is mixed in entity space and then placed
  // in the world by the body's frame.
  const vec3 p = body->frame.transform_point_to_global(b9.origin * 0.65f + b19.origin * 0.35f);
  return p + b9.rot.f * 0.15f;
}

}  // namespace

// Launch speed is sqrt(f) × missile_speed × 1.2, where f is a per-type factor. Example: a bow with
// difficulty 2 and power draw 4 gives d = min(6, 4) = 4 and f = 1.48; with missile_speed 50 that
// is 1.2166 × 50 × 1.2 ≈ 73.
float get_missile_speed(const mission& m, const agent& a) {
  const item it = get_wielded_item(a, 0);
  const item_kind* kind = it.get_kind();
  if (kind == nullptr) return 10.0f * 1.2f;
  const float s = static_cast<float>(kind->missile_speed);
  float f = 1.0f;
  // Rain here means precipitation value 1 only.
  const bool rain = m.weather.precipitation == 1;
  switch (kind->type()) {
    case item_type::bow: {
      // Power draw counts only up to the bow's difficulty plus 4. With difficulty 2, power draw 9
      // gives d = 6 and power draw 3 gives d = 3.
      const int d = std::min(it.get_difficulty() + 4, skill_of(a, skill_power_draw));
      f = 1.0f + 0.12f * static_cast<float>(d);
      // A mounted bow's factor is scaled by 0.8 + 0.019 per horse archery level: level 5 gives
      // 0.895.
      if (a.mount >= 0) f = static_cast<float>((0.019 * skill_of(a, skill_horse_archery) + 0.8) * f);
      // Rain takes 10% off the factor before the root, after any mounted scaling.
      if (rain) return std::sqrt(0.9f * f) * s * 1.2f;
      break;
    }
    case item_type::thrown:
      f = 1.0f + 0.1f * static_cast<float>(skill_of(a, skill_power_throw));
      if (a.mount >= 0) {
        // Mounted throws return here with the same horse archery scaling; rain never changes a
        // thrown weapon's speed.
        return std::sqrt(static_cast<float>((0.019 * skill_of(a, skill_horse_archery) + 0.8) * f)) * s * 1.2f;
      }
      break;
    case item_type::crossbow:
      // Crossbow speed ignores skills; rain sets f to 0.75, which is about 87% of the dry speed
      // after the root.
      if (rain) f = 0.75f;
      break;
    default:
      break;
  }
  return std::sqrt(f) * s * 1.2f;
}

// The shooter may be unknown to get_agent; then the launch speed is 12 and no forward speed is
// added. direction is stored as given, both in the entity frame and in the record.
int add_missile(mission& m, const vec3& position, const vec3& direction, const item& launcher,
                const item& ammunition, int shooter) {
  const agent* a = m.get_agent(shooter);
  float launch_speed = a != nullptr ? get_missile_speed(m, *a) : 10.0f * 1.2f;
  // A weapon without a missile speed still lets the shot go: it leaves the
  // hands at the shooter's own speed and falls. Only a bow whose difficulty
  // (module data) drives its draw factor below zero gives no number from the
  // root; that shot falls the same way rather than carrying a NaN into the
  // flight and the collision grid.
  if (!std::isfinite(launch_speed)) launch_speed = 0.0f;
  const float forward = a != nullptr ? shooter_forward_speed(m, *a) : 0.0f;

  // The record is taken from the pool before any scene work, so a missile is made even when the
  // mission has no scene; no entity is assigned in that case.
  missile& mi = m.missiles.allocate();
  const item_kind* launcher_kind = launcher.get_kind();
  const bool thrown = launcher_kind != nullptr && launcher_kind->type() == item_type::thrown;
  if (m.scene) {
    entity* e = m.scene->create_entity(strategic_entity_type);
    ruv_string mesh_name;
    // A thrown weapon flies as its own mesh, chosen by its modifier. Other shots use the
    // ammunition's mesh for the stuck-missile role and fall back to flying_missile when that name
    // is empty.
    if (thrown) {
      mesh_name = launcher_kind->get_mesh_name(launcher.modifier());
    } else {
      mesh_name = ammunition.get_mesh_for_role(stuck_missile_mesh_role);
      if (mesh_name.empty()) mesh_name = "flying_missile";
    }
    // A name with no loaded mesh leaves the entity without a mesh. The copy's local frame is reset
    // so the mesh sits exactly on the entity's frame.
    if (const mesh* source = g_resource_manager.find_mesh(mesh_name)) {
      std::unique_ptr<mesh> copy = source->create_copy();
      copy->local_frame = frame::identity();
      e->add_mesh(std::move(copy));
    }
    // The frame is built from the shot direction with world z as the up hint, so the missile mesh
    // points along its flight.
    frame f;
    f.rot.f = direction;
    f.rot.u = vec3(0.0f, 0.0f, 1.0f);
    f.orthonormalize();
    f.origin = position;
    e->set_frame(f);
    e->set_bounding_radius(missile_entity_radius);
    e->bounding_centre = vec3(0.0f, missile_entity_radius, 0.0f);
    // Shown once it is clear of the shooter.
    e->visible = 0;
    mi.entity = e;
  }
  // All three positions start equal, so the first flight step has no travelled distance behind it.
  mi.start_position = mi.position = mi.previous_position = position;
  mi.direction = direction;
  // Example: a bow whose get_damage(1) is 20, with arrows giving 3, makes 23. Thrown and firearm
  // shots count the launcher alone.
  float damage = static_cast<float>(launcher.get_damage(1));
  if (launcher_kind != nullptr &&
      (launcher_kind->type() == item_type::bow || launcher_kind->type() == item_type::crossbow)) {
    damage += static_cast<float>(ammunition.get_damage(1));
  }
  mi.damage = damage;
  mi.launch_speed = launch_speed;
  // speed includes the shooter's forward speed, while launch_speed keeps only the weapon's part.
  // Example: launch 73 from a rider whose horse moves at 8 with a 60° turn adds 8 × cos 60° = 4,
  // so speed is 77.
  mi.speed = launch_speed + forward;
  mi.shooter = shooter;
  mi.launcher = launcher;
  mi.ammunition = ammunition;
  mi.state = missile_flying;
  mi.state_timer.reset();
  mi.frame_byte = 1;
  // direction is unit length, so the dot product is how far ahead of the start the camera lies
  // along the shot; beyond 0.1 gives 1.
  mi.pass_by_state = dot_product(m.view_camera_position - position, direction) > 0.1f ? 1 : 0;
  return mi.slot;
}

// Spread is a base term (q + 1)·0.65/k plus a crossing-motion term, capped at 0.2, then widened
// for poor visibility and night. Here k = weapon_class + 20 and q is half of combat_ai, so a
// higher combat_ai widens both terms. Example: class 80, combat_ai 0 and a still target give k =
// 100 and spread 0.0065.
float compute_missile_spread(int weapon_class, int combat_ai, const vec3& to_target, const vec3& relative_velocity,
                             float visibility_distance, bool night) {
  const float k = static_cast<float>(weapon_class + 20);
  const float q = 0.5f * static_cast<float>(combat_ai);
  const float distance = to_target.length();
  // This is the sine of the angle between the line of sight and that line plus the relative
  // velocity; it is 0 when the relative velocity lies along the line to the target.
  const float sin_term =
      cross_product(get_normalized(to_target), get_normalized(to_target + relative_velocity)).length();
  // The motion term fades with distance through 10/(distance + 10): it is halved at distance 10.
  float spread = (q + 1.0f) * 0.65f / k +
                 (q + 0.5f) * (10.0f / (distance + 10.0f)) * sin_term * relative_velocity.length() * 0.3f / k;
  spread = std::min(spread, 0.2f);
  // Only a visibility distance between 0 and 200 adds spread. A target 100 away in visibility 100
  // adds 0.05. This addition and the night term come after the cap, so the total can exceed 0.2.
  if (visibility_distance < 200.0f && visibility_distance > 0.0f) {
    spread += distance / visibility_distance * 0.05f;
  }
  // Night adds 0.001 per unit of distance, for example 0.1 at distance 100.
  if (night) spread += distance * 0.001f;
  return spread;
}

// A thrown launcher matches only slots holding the same item kind, so the wielded weapon's own
// slot can be its ammunition. Other launchers match by the type pairs in ammunition_fits. Empty
// slots are skipped.
int find_missile_ammunition_slot(const agent& a, const item& launcher) {
  const item_kind* kind = launcher.get_kind();
  if (kind == nullptr) return -1;
  int first_fit = -1;
  for (int slot = 0; slot < equipment_slot::weapon_count; ++slot) {
    const item& it = a.equipment[static_cast<std::size_t>(slot)];
    const item_kind* k = it.get_kind();
    if (k == nullptr) continue;
    const bool fits = kind->type() == item_type::thrown ? it.kind == launcher.kind
                                                        : ammunition_fits(kind->type(), k->type());
    if (!fits) continue;
    if (it.get_remaining_ammo() > 0) return slot;
    if (first_fit < 0) first_fit = slot;
  }
  return first_fit;
}

// The steps run in this order: the release point and raw direction are fixed first, then the AI
// spread and the cone wobble change the direction, and the ammunition is read before add_missile
// copies it. The player's agent gets only the aim_deviation wobble and never the AI spread.
int release_missile(mission& m, agent& a) {
  const item launcher = get_wielded_item(a, 0);
  const vec3 position = release_position(a);

  vec3 direction = get_normalized(a.input.direction_vec3());
  // When the mount cannot be found, the input direction is used unturned.
  if (a.mount >= 0 && m.get_agent(a.mount) != nullptr) {
    // A rider shoots where its upper body has turned from the horse's facing
    // (so never past its weapon's reach), at the aim's height.
    direction = vec2_rotate(a.forward(), a.rider_turn_angle, direction);
  }

  const agent* target = m.get_live_agent(a.ai.target);
  // The spread is skipped when the agent is the player, has no target index, or get_live_agent
  // does not return the target.
  if (a.index != m.player_agent && a.ai.target >= 0 && target != nullptr) {
    const int weapon_class = item::get_weapon_class(launcher.kind, 0);
    const float spread = compute_missile_spread(weapon_class, g_game_options.combat_ai,
                                                target->position() - a.position(), target->velocity - a.velocity,
                                                m.visibility_distance, is_night());
    // Each axis moves by a value in (-0.5, 0.5] times spread before renormalizing. With spread
    // 0.0065 that is at most about 0.00325 per axis.
    direction.x += (0.5f - draw() * rand_unit) * spread;
    direction.y += (0.5f - draw() * rand_unit) * spread;
    direction.z += (0.5f - draw() * rand_unit) * spread;
    direction.normalize();
  }

  const int ammo_slot = find_missile_ammunition_slot(a, launcher);
  // When no slot matches, a default-constructed item goes into the record as the ammunition.
  const item ammunition = ammo_slot >= 0 ? a.equipment[static_cast<std::size_t>(ammo_slot)] : item{};

  // The shooter's wobble: a cone round the aim, upright as the shooter stands.
  frame aim;
  aim.rot.f = direction;
  aim.rot.u = vec3(0.0f, 0.0f, 1.0f);
  aim.orthonormalize();
  direction = get_normalized(random_direction_in_cone(m, aim, a.aim_deviation));

  const int slot = add_missile(m, position, direction, launcher, ammunition, a.index);
  // The slot is looked up again because add_missile returns only the index.
  if (missile* mi = m.missiles.get(slot)) {
    const item_kind* kind = launcher.get_kind();
    // The launcher kind's capability bits masked by 0xff000 choose the spin: one value gives 6,
    // another gives 12, and any other value or a launcher without a kind gives 0.
    const std::uint32_t spin_kind = kind != nullptr ? static_cast<std::uint32_t>(kind->capabilities) & 0xff000u : 0u;
    mi->spin = spin_kind == 0x30000u ? 6.0f : spin_kind == 0x20000u ? 12.0f : 0.0f;
  }
  return slot;
}

}  // namespace hm
