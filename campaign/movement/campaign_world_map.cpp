#include "campaign/movement/campaign_world_map.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "campaign/movement/party_ai.h"
#include "engine/audio/sound_manager.h"
#include "engine/core/memory/prefetch.h"
#include "module/records/map_icon.h"
#include "module/base/module_settings.h"
#include "module/records/particle_system.h"
#include "script/hooks/game_hooks.h"

namespace hm {

namespace {

constexpr int terrain_no_landing = 15;

float wrap_angle(float a) {
  const float two_pi = 2.0f * std::numbers::pi_v<float>;
  // The remainder of an angle within a turn either way is the angle itself,
  // as the division would give it: the division is left for the rest.
  if (!(a > -two_pi && a < two_pi)) a = std::fmod(a, two_pi);
  if (a < 0.0f) a += two_pi;
  return a;
}

// Inlined: every party's step measures its tracks' distance, and an
// attacker's its target's.
[[gnu::always_inline]] inline float distance(const vec3& a, const vec3& b) { return (a - b).length(); }

// A number of ticks on a timer's clock before which its elapsed time stays
// below `interval` (and so below anything above it): a hair short of the
// interval's own ticks, so that neither the conversion of the ticks to a
// float nor the interval's rounding can make a timer due before it. An
// interval that is no ordinary time (none at all, or none to speak of) gives
// none, and the timer is looked at every step.
std::int64_t ticks_short_of(float interval) {
  if (!(interval > 0.0f && interval < 1e9f)) return 0;
  return static_cast<std::int64_t>(static_cast<double>(interval) * 100000.0 * (1.0 - 1e-6)) - 2;
}

// The first campaign tick at which the AI's, the steering's or the path's
// timer of a party may fall due; 0 when a timer runs on another clock.
std::int64_t earliest_check(const party& p) {
  if (p.ai_timer.clock_id != clock_campaign || p.steering_timer.clock_id != clock_campaign ||
      p.path_timer.clock_id != clock_campaign)
    return 0;
  return std::min({p.ai_timer.start_ticks + ticks_short_of(p.ai_interval),
                   p.steering_timer.start_ticks + ticks_short_of(p.steering_interval),
                   p.path_timer.start_ticks + ticks_short_of(0.05f)});
}

}  // namespace

void set_track_frame(const world_map& map, map_track& t) {
  t.placement = frame::identity();
  t.placement.origin = t.position;
  const int face = map.find_face_at(t.position.x, t.position.y);
  if (face < 0) return;
  const map_face& f = map.faces[static_cast<std::size_t>(face)];
  t.placement.origin.z = map.height_at(face, t.position.x, t.position.y) + 0.01f;
  vec3 up = f.normal;
  vec3 forward(-std::sin(t.heading), std::cos(t.heading), 0.0f);
  vec3 side = cross_product(forward, up);
  side.normalize();
  forward = cross_product(up, side);
  forward.normalize();
  const float scale = std::min(0.5f + 0.01f * static_cast<float>(t.word & 0xFF), 2.5f);
  t.placement.rot.s = side * scale;
  t.placement.rot.f = forward * scale;
  t.placement.rot.u = up * scale;
}

void campaign_world_map::bind(campaign_state& game) { travel = std::make_unique<travel_context>(game, map); }

void campaign_world_map::create_map_entity(party& p) {
  if (!has_map() || !travel) {
    p.stand_at(p.position, 0, terrain_steppe);
    return;
  }
  place_party_on_map(*travel, p);
}

int campaign_world_map::find_map_face(float x, float y) const {
  if (!has_map()) return 0;
  return map.find_face_at(x, y);
}

bool campaign_world_map::map_faces_are_linked(int face_a, int face_b) const {
  if (!has_map()) return face_a >= 0 && face_a == face_b;
  return map.faces_are_linked(face_a, face_b);
}

int campaign_world_map::map_face_terrain(int face) const {
  if (!has_map()) return terrain_steppe;
  return map.valid_face(face) ? map.faces[static_cast<std::size_t>(face)].terrain : 0;
}

float campaign_world_map::map_face_height(int face, float x, float y) const {
  // Before a map is read the one face is flat at 0.
  return has_map() ? map.height_at(face, x, y) : 0.0f;
}

bool campaign_world_map::visit_faces_near(float x, float y, float radius,
                                          const std::function<void(int, float)>& visit) const {
  // Before a map is read there is no land around anyone.
  if (!has_map()) return false;
  const float limit = radius * radius;
  for (const map_face& f : map.faces) {
    if (f.id < 0) continue;
    const float dx = f.centre.x - x;
    const float dy = f.centre.y - y;
    const float d2 = dx * dx + dy * dy;
    if (d2 <= limit) visit(f.terrain, d2);
  }
  return true;
}

int campaign_world_map::add_party_particle_system(party&, int kind) {
  // The party keeps the kind; the world map screen, which draws the party,
  // makes the emitter and moves it with the party.
  if (kind < 0 || kind >= g_particle_systems.count()) return -1;
  return kind;
}

void campaign_world_map::clear_party_particle_systems(party& p) { p.particle_systems.clear(); }

void campaign_world_map::add_track(const party& p, const vec3& position, float heading) {
  party_troop_totals totals;
  travel->game.count_party_troops_with_attached(p.id, totals);
  map_track t;
  t.position = position;
  t.heading = heading;
  const std::uint32_t troops = static_cast<std::uint32_t>(totals.members + totals.prisoners) & 0xFF;
  const std::uint32_t templ = p.template_index < 0 ? 255u : static_cast<std::uint32_t>(p.template_index) & 0xFF;
  t.word = troops | templ << 8 | (static_cast<std::uint32_t>(random_next()) & 15u) << 16;
  set_track_frame(map, t);
  tracks.push_back(t);
}

void campaign_world_map::add_battle_remains(const vec3& position, std::uint32_t word, float heading) {
  map_track t;
  t.position = position;
  t.heading = heading;
  t.word = word;
  set_track_frame(map, t);
  tracks.push_back(t);
}

void campaign_world_map::move_parties(float dt, const std::function<void(party&)>& after_move) {
  if (!travel) return;
  party_pool& pool = travel->game.parties;
  // Cells as wide as an unskilled party sees: a look reads a few of them.
  travel->sight.build(pool, g_module_settings.seeing_range_multiplier);
  // The active parties in slot order, the order of the pool's walk by id,
  // without looking each one up by its id. A party made by another's move
  // takes a free slot and moves in this round when that slot comes later.
  // A few hundred parties' records stay in the processor's nearer caches
  // from one round to the next; more are asked for ahead.
  const bool many = pool.outgrows_caches();
  for (int slot = 0; slot < pool.slot_count(); ++slot) {
    // The lines of the record each move reads, four parties ahead: with
    // thousands of parties the records do not stay in the processor's caches
    // from one round to the next.
    if (const party* ahead = many ? pool.party_at_slot(slot + 4) : nullptr) prefetch_bytes<3 * 64>(ahead);
    // The party the one two ahead makes for: its step measures the distance
    // to it, reading the first line of a record anywhere in the pool (its own
    // lines were asked for two parties ago, so they have come).
    // Where that party found it last is a good guess, and a wrong one only
    // asks for a line nobody reads.
    if (const party* next = many ? pool.party_at_slot(slot + 2) : nullptr;
        next != nullptr && next->state == party_state_active &&
        (next->current_behaviour == behaviour::attack || next->current_behaviour == behaviour::go_to_party)) {
      const party* target = pool.party_at_slot(next->sought_slot);
      if (target == nullptr) target = pool.get_party_by_id(next->current_target);
      if (target != nullptr) prefetch_bytes<64>(target);
    }
    party& p = *pool.party_at_slot(slot);
    if (p.state != party_state_active) continue;
    move_party(p, dt);
    travel->sight.update(slot, p);
    if (after_move) after_move(p);
  }
  travel->sight.clear();
}

namespace {
void play_icon_sound(const campaign_state& game, party& p, float dt) {
  // A party on the move in sight is heard every half second of real time,
  // where it is, with its map icon's sound.
  if (!p.moving || !(dt > 0.0f) || party_shown_alpha(game, p) <= 0.0f || !(p.sound_timer.elapsed() > 0.5f)) return;
  p.sound_timer.reset();
  const auto icon = static_cast<std::size_t>(p.flags & party_flag_icon_mask);
  const sound_random_scope kept;
  if (icon < g_map_icons.size()) g_sound_manager.play_sound(g_map_icons[icon].sound_id, 0, p.position);
}

}  // namespace

void campaign_world_map::move_party(party& p, float dt) {
  if (!travel || !has_map()) return;
  travel_context& t = *travel;
  campaign_state& game = t.game;
  const bool player = t.is_player(p);
  p.moving = 0;
  const bool resting = game.rest_time > 0.0f && game.rest_flag != 0;
  if ((p.flags & party_flag_hidden) || (player && resting) || p.attached_to >= 0) return;

  // Most steps of most parties come before any of their timers is due: those
  // leave the timers, which lie beyond the lines every step reads, unread.
  if (!(p.flags & party_flag_fixed_place) && (player || clock_ticks(clock_campaign) >= p.checks_due)) {
    if (!player && p.ai_timer.elapsed() >= p.ai_interval) {
      p.blocked = 0;
      decide_party_behaviour(t, p);
      p.ai_timer.reset();
      p.ai_interval = 0.25f + 0.15f * random_unit_float();
      if (p.current_behaviour == behaviour::flee_urgent) p.ai_interval *= 0.1f;
      p.steering_interval = 0.0f;
    }
    if (p.steering_timer.elapsed() > p.steering_interval) {
      steer_party(t, p);
      p.path_timer.set_elapsed(0.1f);
      p.steering_timer.reset();
      p.steering_interval = (random_unit_float() + 1.0f) * 0.1f;
      if (p.repath_patience < 5.0f) p.repath_patience += 0.5f;
    }
    if (player || p.path_timer.elapsed() > 0.05f) {
      update_path(t, p);
      p.path_timer.reset();
    }
    p.checks_due = earliest_check(p);
  }
  if (!(p.flags & party_flag_fixed_place)) {
    if (p.movement_mode == movement_follow && !p.path_valid) {
      if (const party* f = game.parties.find_active(p.target_party, p.sought_slot)) {
        p.waypoint[0] = f->position.x;
        p.waypoint[1] = f->position.y;
      }
    }
  }
  if (p.current_behaviour == behaviour::arrived) return;
  if (p.changed) refresh_changed_speed(game, p);

  // The straight move towards the waypoint.
  float dx = p.waypoint[0] - p.position.x;
  float dy = p.waypoint[1] - p.position.y;
  const float len = std::sqrt(dx * dx + dy * dy);
  if (len > 0.0f) {
    dx /= len;
    dy /= len;
  } else {
    dx = 0.0f;
    dy = 1.0f;
  }
  const float step = party_speed(t, p) * dt;
  float to_go = len;
  if (p.movement_mode == movement_follow && !p.path_valid) to_go = len - 1.2f * p.radius;
  const float move = std::min(step, to_go);
  if (to_go > 0.0f) {
    // A party with ground still to cover is on the move, whether or not it
    // gets a step this frame (a still map, a step the map refuses): it shows
    // its walk, is heard and its tooltip gives its pace.
    p.moving = 1;
    p.move_direction[0] = dx;
    p.move_direction[1] = dy;
    const float want = wrap_angle(std::atan2(-(dx - p.heading_bias[0]), dy - p.heading_bias[1]));
    float diff = want - wrap_angle(p.heading);
    const float pi = std::numbers::pi_v<float>;
    while (diff > pi) diff -= 2.0f * pi;
    while (diff <= -pi) diff += 2.0f * pi;
    p.heading += std::min(dt * 50.0f, 1.0f) * diff;
  }
  if (to_go > 0.0f && move > 0.0f) {
    const float cx = p.position.x + move * dx;
    const float cy = p.position.y + move * dy;
    // Most steps end within the box of the face the party stood on, and
    // are answered from what the party keeps of it; another face is read
    // from the map and kept once the party stands on it.
    const bool kept = t.map.remembers(p.step_face, p.map_face);
    const int face = kept ? (p.step_face.grid_box.holds(cx, cy) ? p.map_face : t.map.find_face_at(cx, cy))
                          : t.map.find_face_near(p.map_face, cx, cy);
    const bool same = kept && face == p.map_face;
    bool take = face >= 0;
    if (take) {
      const int kind = same ? p.step_face.terrain : t.map.faces[static_cast<std::size_t>(face)].terrain;
      const bool ship = (p.flags & party_flag_ship) != 0;
      bool test_link = true;
      if (ship) {
        if (is_water_terrain(kind)) {
          test_link = false;
        } else if (player && kind != terrain_no_landing && t.landing_timer.elapsed() > 0.05f) {
          t.landing_position[0] = cx;
          t.landing_position[1] = cy;
          call_game_script(game_hook_code::game_on_disembark, p.id, 0);
          t.landing_timer.reset();
          clear_movement(p);
        }
      }
      if (test_link && !(same ? p.step_face.self_linked != 0 : t.map.faces_are_linked(face, p.map_face))) {
        p.repath_patience = 0.0f;
        if (!p.blocked) p.replan = 1;
        take = false;
      }
    }
    if (take) {
      if (!same) t.map.remember_face(face, p.step_face);
      p.position.x = cx;
      p.position.y = cy;
      p.map_face = face;
      p.terrain = p.step_face.terrain;
      p.position.z = plane_height(p.step_face.plane_point, p.step_face.normal, cx, cy);
    }
  }

  // Contact.
  if (p.current_behaviour == behaviour::attack && dt > 0.0f) {
    party* target = game.parties.find_active(p.current_target, p.sought_slot);
    if (target != nullptr && !(target->flags & party_flag_hidden) &&
        target->current_behaviour != behaviour::arrived &&
        distance(p.position, target->position) < p.radius + target->radius) {
      // The player's party meeting a party that attacks it is the one met.
      std::int32_t a = p.id;
      std::int32_t b = target->id;
      if (player && !(target->flags & party_flag_fixed_place) && target->map_event < 0 &&
          target->current_behaviour == behaviour::attack && target->current_target == p.id)
        std::swap(a, b);
      if (game.engage_party(a, b, encounter)) ++engagements;
      clear_movement(p);
      clear_movement(*target);
    }
  } else if (p.current_behaviour == behaviour::board_ship) {
    map_event* e = game.events.get(p.current_target);
    if (e != nullptr && e->state != 0) {
      const float ex = e->land_position[0] - p.position.x;
      const float ey = e->land_position[1] - p.position.y;
      if (std::sqrt(ex * ex + ey * ey) < e->radius + p.radius) {
        p.position = vec3(e->position[0], e->position[1], e->height);
        p.map_face = e->face >= 0 ? e->face : t.map.find_face_at(e->position[0], e->position[1]);
        if (p.map_face >= 0) p.terrain = t.map.faces[static_cast<std::size_t>(p.map_face)].terrain;
        p.flags |= party_flag_ship;
        game.events.release(e->slot);
        p.current_behaviour = behaviour::hold;
        clear_movement(p);
        p.mark_changed();
      }
    }
  } else if (p.current_behaviour == behaviour::go_to_party) {
    const party* target = game.parties.find_active(p.current_target, p.sought_slot);
    if (target != nullptr && distance(p.position, target->position) < p.radius + target->radius) {
      p.current_behaviour = behaviour::arrived;
      clear_movement(p);
    }
  }

  // Tracks.
  if (distance(p.position, p.last_track_position) > p.next_track_distance && !(p.flags & party_flag_ship) &&
      p.terrain != terrain_bridge) {
    const vec3 mid = (p.position + p.last_track_position) * 0.5f;
    const float tx = p.position.x - p.last_track_position.x;
    const float ty = p.position.y - p.last_track_position.y;
    add_track(p, mid, std::atan2(-tx, ty));
    p.last_track_position = p.position;
    p.next_track_distance = 0.5f + 0.7f * (random_unit_float() + random_unit_float());
  }
  play_icon_sound(game, p, dt);
}

}  // namespace hm
