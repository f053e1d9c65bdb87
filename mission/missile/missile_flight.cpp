/*
 * Steps a flying missile each frame and settles it when it lands. Gravity and drag are applied to
 * its speed and direction. Its tip's path is tested first against the ground, then against weapons
 * and agents through the mission services. A missile that stops either vanishes or is redrawn with
 * its stuck mesh. Pass-by and impact sounds are picked by the launcher's type or property bits,
 * and the entity is re-oriented along the flight.
 */
#include "mission/missile/missile_flight.h"

#include <cmath>

#include "engine/audio/sound_manager.h"
#include "engine/core/random.h"
#include "engine/collision/face.h"
#include "engine/core/timer.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"
#include "mission/records/missile.h"
#include "mission/records/mission.h"
#include "mission/records/mission_services.h"
#include "render/entity/entity.h"
#include "script/hooks/triggers.h"

namespace hm {

namespace {

constexpr float gravity = 9.8f;
constexpr float air_drag = 0.0027f;
// The missile's entity stays hidden until the missile is this far from where it was launched.
constexpr float show_distance = 1.7f;
constexpr float probe_radius = 0.01f;
constexpr float ground_sink = 0.02f;
constexpr float pass_by_range = 20.0f;
constexpr float impact_range = 40.0f;
// A pass-by sound started less than this long before impact is stopped, so the impact sound
// replaces it.
constexpr float pass_by_cut_seconds = 0.6f;
constexpr float quarter_turn = 1.5707964f;
constexpr std::int32_t missile_hit_event = -52;

enum : std::int32_t { pass_by_none = 0, pass_by_waiting = 1, pass_by_passed = 3 };

std::uint32_t launcher_properties(const item& launcher) {
  const item_kind* k = launcher.get_kind();
  // Only the bits under 0xff000 count, and they are compared as whole values; a launcher with no
  // kind gives 0, which gets the default sound slots and does not vanish.
  return k != nullptr ? static_cast<std::uint32_t>(k->capabilities) & 0xff000u : 0u;
}

// Real time, not the mission clock, times the pass-by sound against the impact.
float real_seconds() { return static_cast<float>(clock_ticks(clock_real_time)) / static_cast<float>(ticks_per_unit); }

void remove_entity(mission& m, missile& mi) {
  if (mi.entity == nullptr) return;
  entity* e = mi.entity;
  // The pointer is cleared before removal, so the missile never refers to the removed entity.
  mi.entity = nullptr;
  m.services().remove_scene_entity(m, *e);
}

void orient_entity(missile& mi) {
  if (mi.entity == nullptr) return;
  frame f;
  f.rot.f = mi.direction;
  f.rot.u = vec3(0.0f, 0.0f, 1.0f);
  f.orthonormalize();
  if (mi.state == missile_flying) {
    // Only a flying missile gets the quarter turn and spin. With spin 2 at mission time 1 s the
    // roll is 1.5 - 2 = -0.5 rad.
    f.rotate_y(quarter_turn);
    if (mi.spin > 0.0f) {
      const float t = static_cast<float>(clock_ticks(clock_mission)) / static_cast<float>(ticks_per_unit);
      f.rotate_x(1.5f - t * mi.spin);
    }
  }
  f.origin = mi.position;
  mi.entity->set_frame(f);
}

}  // namespace

missile_sound_slots missile_sounds_for(const item& launcher) {
  const item_kind* k = launcher.get_kind();
  const int type = k != nullptr ? k->type() : -1;
  // Bows and crossbows are recognised by type before any property bits are read.
  if (type == item_type::crossbow) return {48, 55, 62};
  if (type == item_type::bow) return {47, 54, 61};
  switch (launcher_properties(launcher)) {
    case 0x10000: return {50, 57, 64};
    case 0x30000: return {51, 58, 65};
    case 0x40000: return {49, 56, 63};
    case 0x20000: return {52, 59, 66};
    default: return {53, 60, 67};
  }
}

bool missile_vanishes_on_impact(const item& launcher) {
  const std::uint32_t p = launcher_properties(launcher);
  return p == 0x10000 || p == 0x80000 || p == 0x70000;
}

float missile_tip_length(const missile& mi) {
  const item_kind* k = mi.ammunition.get_kind();
  // The weapon length is in hundredths, so 80 gives 0.8; without a kind the tip length is 0.8.
  return k != nullptr ? static_cast<float>(k->weapon_length) * 0.01f : 0.8f;
}

bool test_missile_collision(mission& m, missile& mi, const vec3& from, const vec3& to) {
  float ground = 0.0f;
  // Where no ground height is found under the tip, the missile flies on.
  if (!m.services().ground_height(m, to, ground)) return false;
  if (to.z > ground) return false;
  // Back along the flight until the tip meets the plane of the ground face
  // it went into, then a little further in, so the missile shows standing
  // in the ground. The face's own slope counts: a bolt flying level into a
  // rising hillside meets the hill where it struck, where a level plane at
  // the struck height would only be met far back along the flight, in the
  // air over lower ground. Without a face, the level plane at the ground's
  // height.
  const float step = (to - from).length();
  const face* f = m.services().ground_face(m, to);
  vec3 up(0.0f, 0.0f, 1.0f);
  vec3 on_plane(to.x, to.y, ground);
  if (f != nullptr) {
    // The normal is flipped if needed so it points upward, whichever way the face winds.
    up = f->normal.z < 0.0f ? -f->normal : f->normal;
    on_plane = f->vertices[0];
  }
  const float into = dot_product(up, mi.direction);
  // With into -0.5 and the tip 0.1 below the plane, back = -0.1 / -0.5 = 0.2 along the flight.
  // Level or rising flight gives -1, leaving the tip where it is.
  const float back = into < -1e-6f ? dot_product(up, to - on_plane) / into : -1.0f;
  vec3 tip_at = back >= 0.0f ? to - mi.direction * back : to;
  float ground_at_start = 0.0f;
  // A back distance that is negative or longer than this step means the plane crossing lies
  // outside the step.
  if (!(back >= 0.0f && back <= step) && m.services().ground_height(m, from, ground_at_start) &&
      from.z > ground_at_start) {
    // The step began above the ground and went in across another face (over
    // a ridge), whose plane the flight meets elsewhere: where the step
    // itself crosses the ground.
    float above = 0.0f, below = 1.0f;
    // Sixteen halvings narrow the crossing to 1/65536 of the step, keeping "below" on the
    // underground side.
    for (int i = 0; i < 16; ++i) {
      const float mid = 0.5f * (above + below);
      const vec3 p = from + (to - from) * mid;
      float h = 0.0f;
      if (m.services().ground_height(m, p, h) && p.z <= h)
        below = mid;
      else
        above = mid;
    }
    tip_at = from + (to - from) * below;
  }
  // The position is the tail, placed so the tip sits 0.02 inside the surface. For a tip length of
  // 0.8, that is 0.78 back from tip_at.
  mi.position = tip_at - mi.direction * (missile_tip_length(mi) - ground_sink);
  if (mi.entity != nullptr) mi.entity->frame.origin = mi.position;
  return true;
}

const item& missile_sticking_item(const missile& mi) {
  const item_kind* launcher = mi.launcher.get_kind();
  // A thrown weapon sticks as the weapon itself; anything else sticks as its ammunition.
  return launcher != nullptr && launcher->type() == item_type::thrown ? mi.launcher : mi.ammunition;
}

std::unique_ptr<mesh> make_stuck_missile_mesh(const missile& mi, float roll) {
  const item& source = missile_sticking_item(mi);
  const item_kind* k = source.get_kind();
  if (k == nullptr) return nullptr;
  const mesh* stuck = g_resource_manager.find_mesh(k->get_mesh_name(source.modifier()));
  if (stuck == nullptr) return nullptr;
  std::unique_ptr<mesh> copy = stuck->create_copy();
  copy->local_frame = frame::identity();
  if (roll != 0.0f) copy->local_frame.rotate_y(roll);
  return copy;
}

void set_missile_stuck_mesh(missile& mi) {
  if (mi.entity == nullptr) return;
  entity& e = *mi.entity;
  std::unique_ptr<mesh> stuck = make_stuck_missile_mesh(mi);
  // The stuck mesh takes the place of the first mesh. When no stuck mesh is found, every mesh is
  // cleared.
  if (!e.meshes.empty()) e.meshes.erase(e.meshes.begin());
  if (stuck == nullptr) {
    e.meshes.clear();
  } else {
    e.meshes.insert(e.meshes.begin(), std::move(stuck));
  }
  e.bounding_centre = vec3(0.0f, -e.get_bounding_radius(), 0.0f);
  e.visible = 1;
}

void update_missile_flight(mission& m, missile& mi, float dt) {
  // This is recorded even for resting missiles, so their previous and current positions match.
  mi.previous_position = mi.position;
  if (mi.state != missile_flying) return;
  mission_services& s = m.services();

  // Gravity enters only through v. Because speed and direction are later taken from v, its pull
  // builds up over frames. For example, level flight at 50 with dt 0.02 gives v.z = -0.196.
  const vec3 v = mi.direction * mi.speed + vec3(0.0f, 0.0f, -gravity * dt);
  mi.position += v * dt;

  if (mi.entity != nullptr && mi.entity->visible == 0 &&
      (mi.position - mi.start_position).length() > show_distance) {
    mi.entity->visible = 1;
  }

  // The probe follows the tip, not the tail, so contact is found where the point meets something.
  const vec3 tip = mi.direction * missile_tip_length(mi);
  const vec3 probe_from = mi.previous_position + tip;
  const vec3 probe_to = mi.position + tip;

  bool stopped = test_missile_collision(m, mi, probe_from, probe_to);
  if (!stopped) {
    vec3 contact = mi.position;
    // An answer of 0 means nothing was hit, and 1 or 2 means an agent was hit. Any other answer
    // stops the missile at the contact point.
    const int answer = s.missile_weapon_hit(m, mi, probe_from, probe_to, probe_radius, contact);
    if (answer == 0) {
      if (mi.pass_by_state == pass_by_waiting) {
        const vec3 p = mi.position + tip * 0.23f;
        const vec3 listener = m.view_camera_position;
        // The point has passed the listener along the flight and is no more than 1 below the
        // listener.
        if (dot_product(listener - p, mi.direction) < 0.0f && p.z > listener.z - 1.0f) {
          mi.pass_by_state = pass_by_passed;
          const float distance = (listener - p).length();
          if (distance < pass_by_range) {
            const sound_random_scope kept;
            // r stays just under 1, so pitch runs from 0.92 to about 1.01. A listener at distance
            // 10 adds 0.005.
            const float r = static_cast<float>(s.random_next() % 15817) * 6.322312e-5f;
            const float pitch = 0.92f + 0.08f * r + 0.01f * (distance / pass_by_range);
            mi.pass_by_sound = s.play_slot_sound(missile_sounds_for(mi.launcher).pass_by, p, 1.0f, pitch);
            mi.pass_by_start = real_seconds();
          }
        }
      }
    } else if (answer == 1 || answer == 2) {
      remove_entity(m, mi);
      mi.state = missile_hit_agent;
      mi.state_timer.reset();
    } else {
      mi.position = contact;
      if (mi.entity != nullptr) mi.entity->frame.origin = contact;
      stopped = true;
    }
  }

  const item& trigger_item = missile_sticking_item(mi);
  if (trigger_item.get_kind() != nullptr) {
    run_simple_triggers(g_item_kinds[static_cast<std::size_t>(trigger_item.kind)].triggers, missile_hit_event);
  }

  if (stopped) {
    mi.state_timer.reset();
    if (missile_vanishes_on_impact(mi.launcher)) {
      mi.state = missile_spent;
      remove_entity(m, mi);
    } else {
      mi.state = missile_stuck;
      set_missile_stuck_mesh(mi);
    }
    const bool is_player_shot = mi.shooter >= 0 && mi.shooter == m.player_agent;
    // Audible impacts are those of tracked incoming missiles, or the player's own shot when no
    // pass-by was tracked.
    const bool audible = mi.pass_by_state == pass_by_waiting || mi.pass_by_state == pass_by_passed ||
                         (mi.pass_by_state == pass_by_none && is_player_shot);
    if ((m.view_camera_position - mi.position).length() < impact_range && audible) {
      if (mi.pass_by_sound >= 0 && real_seconds() - mi.pass_by_start < pass_by_cut_seconds) {
        s.stop_sound(mi.pass_by_sound);
        mi.pass_by_sound = -1;
      }
      const missile_sound_slots slots = missile_sounds_for(mi.launcher);
      // A missile that landed before passing the listener plays the incoming variant.
      s.play_slot_sound(mi.pass_by_state == pass_by_waiting ? slots.impact_incoming : slots.impact, mi.position, 1.0f,
                        1.0f);
    }
  }

  // A missile drawn by nothing (a headless mission) still flies its curve;
  // only the entity's frame needs an entity.
  if (mi.state == missile_flying || mi.entity != nullptr) {
    float speed = v.length();
    // Drag takes speed squared times dt times the drag constant: at 50 with dt 0.02, speed drops
    // by 0.135 to 49.865.
    speed -= speed * speed * dt * air_drag;
    mi.speed = speed;
    // Near zero speed the old direction is kept rather than normalizing an almost-zero vector.
    if (speed > 0.0001f) mi.direction = get_normalized(v);
  }
  orient_entity(mi);
  mi.frame_byte = 0;
}

}  // namespace hm
