/*
 * Computes a party's map speed from its troops, places parties and ship events on map faces, and
 * keeps each party's movement target and path. set_move_target, follow_party and accompany_party
 * set the movement mode and target, and drop the stored path with a replan request when the goal
 * has moved on. update_path, run afterwards, turns the mode into a waypoint, searches a new path
 * through find_path when a replan is pending, and steps along waypoints reachable in a straight
 * walk. The calls share the party's path_valid, replan, path_goal_face, path_index and waypoint
 * fields, so a targeting call must come before update_path for its change to take effect.
 */
#include "campaign/movement/party_travel.h"

#include <algorithm>
#include <cmath>

#include "campaign/map/map_navigation.h"
#include "engine/core/log.h"
#include "script/hooks/game_hooks.h"
#include "script/state/script_state.h"
#include "script/host/skill_ids.h"

namespace hm {

namespace {

// Squared distance, compared against squared bounds: 10.0f, for example, is a distance of about
// 3.16.
float dist2(float ax, float ay, float bx, float by) { return (ax - bx) * (ax - bx) + (ay - by) * (ay - by); }

// The troop's skill, cut down to the skill's maximum level.
int capped_skill(const campaign_state& game, int troop, int skill) {
  return std::min(game.world.troop_skill_level(troop, skill), game.world.skill_maximum_level(skill));
}

// With the goal face at -1, a later target on any real face counts as a changed goal.
void invalidate_path(party& p) {
  p.path_valid = 0;
  p.path_goal_face = -1;
}

}  // namespace

// Foot troops gain 0.04 per athletics level and mounted ones 0.04 per riding level, all scaled by
// 6.9. For example, a foot soldier with athletics 5 gets (0.2 + 1.0) x 6.9 = 8.28. A hero counts
// as mounted by owning a horse, not by the troop flag, and gets 0.05 more base.
float troop_map_speed(const campaign_state& game, int troop) {
  const bool hero = game.is_hero(troop);
  const bool mounted = (game.world.troop_flags(troop) & troop_flag::mounted) != 0;
  if (!hero) {
    if (!mounted) return (static_cast<float>(capped_skill(game, troop, skill_athletics)) * 0.04f + 1.0f) * 6.9f;
    return (static_cast<float>(capped_skill(game, troop, skill_riding)) * 0.04f + 1.2f) * 6.9f;
  }
  if (!game.owns_horse(troop)) return (static_cast<float>(capped_skill(game, troop, skill_athletics)) * 0.04f + 1.05f) * 6.9f;
  return (static_cast<float>(capped_skill(game, troop, skill_riding)) * 0.04f + 1.25f) * 6.9f;
}

float compute_base_speed(const campaign_state& game, const party& p) {
  std::int32_t ids[attached_party_limit];
  int count = 0;
  // With nothing attached, the party alone is counted.
  game.collect_attached_party_ids(p.id, ids, count);
  if (count == 0) {
    ids[0] = p.id;
    count = 1;
  }
  double sum = 0.0;
  std::int64_t all = 0;
  std::int64_t members = 0;
  std::int64_t prisoners = 0;
  std::int64_t horses = 0;
  float slowest = 100000.0f;
  // Carried load starts from bits 16 to 23 of flags2, 50 per unit.
  float load = static_cast<float>((p.flags2 >> 16) & 0xFF) * 50.0f;
  for (int k = 0; k < count; ++k) {
    // The first entry is always read as p itself.
    const party* q = k == 0 ? &p : game.find_party(ids[k]);
    if (q == nullptr) continue;
    for (int s = 0; s < q->stack_count; ++s) {
      const troop_stack& st = q->stacks[static_cast<std::size_t>(s)];
      // Empty stacks and unknown troops add neither speed nor count.
      if (st.count <= 0 || !game.is_valid_troop(st.troop)) continue;
      const float speed = troop_map_speed(game, st.troop);
      sum += static_cast<double>(st.count) * speed;
      slowest = std::min(slowest, speed);
      all += st.count;
      (st.is_prisoners() ? prisoners : members) += st.count;
      // Only heroes' inventories add goods weight and horses.
      if (!game.is_hero(st.troop)) continue;
      for (int slot = 0; slot < game.world.troop_inventory_size(st.troop); ++slot) {
        const campaign_item item = game.world.troop_inventory_item(st.troop, slot);
        if (item.kind < 0 || item.kind >= game.world.item_kind_count()) continue;
        const int type = game.world.item_kind_type(item.kind);
        if (type == item_type::goods) load += game.world.item_kind_weight(item.kind);
        if (type == item_type::horse) ++horses;
      }
    }
  }
  // A party without troops has speed 0.
  if (sum <= 0.0 || all <= 0) return 0.0f;
  if (slowest > 10000.0f) slowest = 0.0f;
  const float n = static_cast<float>(all);
  const float skill = static_cast<float>(p.get_skill_level(game, skill_pathfinding));
  // Prisoners and horses count half, and the 16 keeps the logarithm at least ln 16, about 2.77.
  // For example, 40 members and 10 prisoners give ln 61, about 4.11.
  const double crowd = static_cast<double>(members + prisoners / 2 + horses / 2 + 16);
  // The speed blends the average troop speed (0.8) with the slowest (0.2). For example, 50 troops
  // all at 8.28, with skill 0, hunger 0, morale 0.5 and no load, give 2.6 x 8.28 / 4.11, about
  // 5.24.
  const float base = 2.6f * (0.8f * static_cast<float>(sum) / n + 0.2f * slowest) * (1.0f + 0.03f * skill) *
                     (1.0f - 0.1f * p.hunger) * (1.0f + 0.05f * (p.morale - 0.5f)) /
                     (1.0f + 0.007f * load / (n + 4.0f * static_cast<float>(horses) + 3.0f)) /
                     static_cast<float>(std::log(crowd));
  // Hunger above 10 or a very low morale would make the product negative.
  return std::max(base, 0.0f);
}

void refresh_speed_multiplier(party& p) {
  // Preset to 100, so a script that leaves the result alone gives a multiplier of 1.0. A result of
  // 150 gives 1.5.
  g_script_state.trigger_result = 100;
  call_game_script(game_hook_code::game_get_party_speed_multiplier, p.id, 0);
  p.speed_multiplier = static_cast<float>(g_script_state.trigger_result) * 0.01f;
}

// Recomputes both speed parts, clears the changed flag and sets label_dirty.
void refresh_changed_speed(const campaign_state& game, party& p) {
  p.base_speed = compute_base_speed(game, p);
  refresh_speed_multiplier(p);
  p.changed = 0;
  p.label_dirty = 1;
}

void place_party_on_map(travel_context& travel, party& p) {
  const int face = travel.map.find_face_at(p.position.x, p.position.y);
  if (face < 0)
    ruv_error("Unable to position party %s at (%2.2f, %2.2f).", p.name.c_str(), static_cast<double>(p.position.x),
              static_cast<double>(p.position.y));
  p.stand_at(vec3(p.position.x, p.position.y, travel.map.height_at(face, p.position.x, p.position.y)), face,
             travel.map.faces[static_cast<std::size_t>(face)].terrain);
}

// Stores the event's face, and its height when a face is found. Only type 2 events then have their
// water and land positions checked, and a bad position is only warned about, not moved.
void check_ship_position(travel_context& travel, map_event& e) {
  const int face = travel.map.find_face_at(e.position[0], e.position[1]);
  e.face = face;
  if (face >= 0) e.height = travel.map.height_at(face, e.position[0], e.position[1]);
  e.simulation_timer.reset();
  if (e.type != 2) return;
  if (face < 0 || !is_water_terrain(travel.map.faces[static_cast<std::size_t>(face)].terrain))
    ruv_warning("Ship position not in water");
  const int land = travel.map.find_face_at(e.land_position[0], e.land_position[1]);
  e.land_face = land;
  if (land < 0 || !is_land_terrain(travel.map.faces[static_cast<std::size_t>(land)].terrain))
    ruv_warning("Ship land position not on land");
}

void set_move_target(travel_context&, party& p, float x, float y, int face) {
  p.movement_mode = movement_to_point;
  p.target_point[0] = x;
  p.target_point[1] = y;
  p.target_face = face;
  // Moving the target within the same goal face keeps the current path.
  if (face != p.path_goal_face) {
    invalidate_path(p);
    p.replan = 1;
  }
}

void move_to_point(travel_context& travel, party& p, float x, float y) {
  set_move_target(travel, p, x, y, travel.map.find_face_at(x, y));
}

// Only a target more than 3 units off asks for a new search. A nearer one just loses its path, and
// update_path then heads straight for its position.
void follow_party(travel_context& travel, party& p, std::int32_t target) {
  p.movement_mode = movement_follow;
  p.target_party = target;
  const party* t = travel.game.find_party(target);
  if (t == nullptr) return;
  if (t->map_face != p.path_goal_face) {
    invalidate_path(p);
    if ((t->position - p.position).length() > 3.0f) p.replan = 1;
  }
}

void accompany_party(travel_context& travel, party& p, std::int32_t target) {
  p.movement_mode = movement_accompany;
  p.target_party = target;
  const party* t = travel.game.find_party(target);
  if (t == nullptr) return;
  if (dist2(t->position.x, t->position.y, p.last_known_target[0], p.last_known_target[1]) > 10.0f) {
    invalidate_path(p);
    if (dist2(t->position.x, t->position.y, p.position.x, p.position.y) < 10.0f) p.replan = 1;
    // The remembered point moves only when the target has strayed more than about 3.16 from it.
    p.last_known_target[0] = t->position.x;
    p.last_known_target[1] = t->position.y;
  }
}

// The stored path and its goal face stay as they are. Only the mode and the two flags are reset.
void clear_movement(party& p) {
  p.movement_mode = movement_none;
  p.path_valid = 0;
  p.replan = 0;
}

bool find_path(travel_context& travel, party& p, int goal_face, float goal_x, float goal_y) {
  // The search fills the party's own path storage (it clears it first), so
  // a party planning again and again allocates nothing.
  map_path_result result;
  result.faces.swap(p.path_faces);
  result.points.swap(p.path_points);
  // The search is bounded 100 times wider for the player's party.
  const float limit = travel.is_player(p) ? 1000000.0f : 10000.0f;
  const bool found = search_map_path(travel.map, p.map_face, goal_face, goal_x, goal_y, limit, result);
  p.path_faces = std::move(result.faces);
  p.path_points = std::move(result.points);
  p.path_goal[0] = goal_x;
  p.path_goal[1] = goal_y;
  p.path_index = 0;
  return found && !p.path_faces.empty();
}

namespace {

// The path's step on; `next_refused` says the straight walk to the next
// waypoint was just tried from here, with the same bound, and refused, so
// that it is not walked again.
void advance_path_from_here(travel_context& travel, party& p, bool next_refused) {
  if (!p.path_valid) return;
  const int count = static_cast<int>(p.path_faces.size());
  if (count == 0 || p.map_face == p.path_faces.back()) {
    // The goal face is reached: the mode's own target takes over.
    p.path_valid = 0;
    p.replan = 0;
    return;
  }
  const bool player = travel.is_player(p);
  // Looks one waypoint ahead, or at the final goal when the current waypoint is the last.
  const int next = p.path_index + 1;
  float lx = p.path_goal[0];
  float ly = p.path_goal[1];
  int lface = p.path_faces.back();
  if (next < count) {
    lx = p.path_points[static_cast<std::size_t>(next) * 2];
    ly = p.path_points[static_cast<std::size_t>(next) * 2 + 1];
    lface = p.path_faces[static_cast<std::size_t>(next)];
  }
  // A crossing the party stands on is passed even where no straight walk
  // leaves it: from a point on an edge that runs into a corner of faces (a
  // goal standing on the map's grid) the walk crosses no edge any more, and
  // the party would wait on that crossing for good. The next waypoint lies on
  // the same convex face as this one, so the way on is straight.
  const bool on_crossing = p.path_index < count &&
                           dist2(p.path_points[static_cast<std::size_t>(p.path_index) * 2],
                                 p.path_points[static_cast<std::size_t>(p.path_index) * 2 + 1], p.position.x,
                                 p.position.y) < 0.0001f;
  // At most one waypoint is passed per call. The next one is tried only within 30 units (150 for
  // the player), with a walk bound of 10 (200 for the player).
  if (on_crossing ||
      (!next_refused && dist2(lx, ly, p.position.x, p.position.y) < (player ? 22500.0f : 900.0f) &&
       walk_straight(travel.map, p.map_face, p.position.x, p.position.y, lface, lx, ly, 0xFFFFFFFFu,
                     player ? 200 : 10)))
    ++p.path_index;
  if (p.path_index < count) {
    p.waypoint[0] = p.path_points[static_cast<std::size_t>(p.path_index) * 2];
    p.waypoint[1] = p.path_points[static_cast<std::size_t>(p.path_index) * 2 + 1];
  } else {
    p.path_valid = 0;
    p.replan = 0;
  }
}

}  // namespace

void advance_path(travel_context& travel, party& p) { advance_path_from_here(travel, p, false); }

void update_path(travel_context& travel, party& p) {
  if (p.path_valid) {
    if (p.movement_mode == movement_follow) {
      // A followed party that is gone ends the movement. One whose face changed forces a new
      // search.
      const party* t = travel.game.parties.find_active(p.target_party, p.sought_slot);
      if (t == nullptr) {
        p.movement_mode = movement_none;
        p.path_valid = 0;
      } else if (t->map_face != p.path_goal_face) {
        p.path_valid = 0;
        p.replan = 1;
      }
    }
    if (p.path_valid) {
      advance_path(travel, p);
      if (p.path_valid) return;
    }
  }
  // Follow and accompany read their target once here, for both the waypoint and the goal face.
  const party* t = p.movement_mode == movement_follow || p.movement_mode == movement_accompany
                       ? travel.game.parties.find_active(p.target_party, p.sought_slot)
                       : nullptr;
  switch (p.movement_mode) {
    case movement_none:
      p.waypoint[0] = p.position.x;
      p.waypoint[1] = p.position.y;
      break;
    case movement_to_point:
      p.waypoint[0] = p.target_point[0];
      p.waypoint[1] = p.target_point[1];
      break;
    case movement_follow:
      if (t != nullptr) {
        p.waypoint[0] = p.target_point[0] = t->position.x;
        p.waypoint[1] = p.target_point[1] = t->position.y;
      }
      break;
    case movement_accompany:
      // Accompanying moves its waypoint on only about 35% of calls, and only when the party is
      // farther from the target than its wander offset is long.
      if (t != nullptr && random_unit_float() < 0.35f) {
        const float ox = p.wander_offset[0];
        const float oy = p.wander_offset[1];
        if (dist2(t->position.x, t->position.y, p.position.x, p.position.y) > ox * ox + oy * oy) {
          p.waypoint[0] = p.target_point[0] = t->position.x + ox;
          p.waypoint[1] = p.target_point[1] = t->position.y + oy;
        }
      }
      break;
    default:
      break;
  }
  // The goal defaults to the party's own face, which never starts a search.
  int goal = p.map_face;
  if (p.movement_mode == movement_to_point) {
    goal = p.target_face;
  } else if ((p.movement_mode == movement_follow || p.movement_mode == movement_accompany) && t != nullptr) {
    goal = p.target_face = t->map_face;
  }
  if (!p.replan || goal < 0 || goal == p.map_face) return;
  if (!find_path(travel, p, goal, p.target_point[0], p.target_point[1])) {
    // A failed search marks the party blocked and stops retrying until a new replan is asked for.
    p.blocked = 1;
    p.replan = 0;
    return;
  }
  p.blocked = 0;
  p.replan = 0;
  p.path_goal_face = goal;
  const bool player = travel.is_player(p);
  const int count = static_cast<int>(p.path_faces.size());
  // The waypoints passed at once are those a straight walk reaches from
  // here. The step on below walks to the next waypoint again, with the same
  // bound for any party but the player's: when the last walk here was
  // refused, that one is known refused too.
  bool refused = false;
  // Skips ahead past up to 10 waypoints (100 for the player) that a straight walk already reaches.
  for (int skip = 0; skip < (player ? 100 : 10) && p.path_index + 1 < count; ++skip) {
    const auto n = static_cast<std::size_t>(p.path_index + 1);
    if (!walk_straight(travel.map, p.map_face, p.position.x, p.position.y, p.path_faces[n], p.path_points[n * 2],
                       p.path_points[n * 2 + 1], 0xFFFFFFFFu, player ? 150 : 10)) {
      // The player's walk here is bounded by 150 but by 200 in the step on, so a refusal here says
      // nothing about that walk.
      refused = !player;
      break;
    }
    ++p.path_index;
  }
  p.path_valid = 1;
  advance_path_from_here(travel, p, refused);
}

}  // namespace hm
