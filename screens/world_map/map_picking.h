#pragma once
// What lies under the mouse on the world map: the ground point a ray meets,
// the party whose icon it passes through, and the row of the party context
// menu the mouse is over.
#include <cstdint>
#include <vector>

#include "engine/collision/capsule.h"
#include "engine/core/math.h"

namespace hm {

class map_scene;

// Cuts the mouse's ray a-b to the heights from the map's lowest ground to
// its highest ground or `top`, whichever is higher (a little beyond, for a
// flat map): the stretch in which it can meet the ground or what stands on
// it. False when no part of it lies within them.
bool cut_ray_to_map_heights(const map_scene& ground, float top, vec3& a, vec3& b);

// The first point where the segment from a to b meets the map scene's ground
// faces, with the map face there (on an edge, the first of the map's faces
// that share it); false when it meets none. The segment is cut to the
// ground's heights first.
bool pick_map_ground(const map_scene& ground, const vec3& a, const vec3& b, vec3& point, int& face);

// Every map entity (a party's or a map event's) carries this body: a capsule
// of radius 0.3 up the unit height the entity stands in, from its origin,
// placed by the entity's frame (whose scale stretches its height, not its
// radius).
capsule make_map_entity_capsule();
// The capsule placed by an entity's frame.
capsule place_map_entity_capsule(const hm::frame& at);

// A party's or a map event's entity on the map.
struct map_pick_candidate {
  std::int32_t id = -1;
  // The entity's origin, from which its distance along the ray is told.
  vec3 origin;
  // Its collision body, placed.
  capsule body;
  bool is_player = false;
  // Hidden parties and those without a troop count are not picked.
  bool excluded = false;
  // False for a map event (a battle or a ship).
  bool is_party = true;
};

// The entity whose body the segment from a to b touches, parties and events
// together, nearest first by the distance from a to its origin: a party's
// distance counts 0.4 less (it stands before a battle it is close to), the
// player's own 0.35 more, so that a party standing by the player's is taken
// first. Only distances below `limit` (the ground's) count. The index of the
// candidate taken, -1 when none.
int pick_map_entity(const std::vector<map_pick_candidate>& candidates, const vec3& a, const vec3& b, float limit);

// The track (by its index in `positions`; skipped entries are those the
// player has not spotted) the ray from a towards b passes near: each is a
// sphere at the track growing with its distance from a (0.01 of it + 0.03),
// so far tracks stay as easy to point at; the nearest below `limit` wins.
// -1 when none.
std::int32_t pick_map_track(const std::vector<vec3>& positions, const std::vector<bool>& shown, const vec3& a,
                            const vec3& b, float limit);

// The context menu's item under the mouse, from the mouse's offset (rx, ry)
// from the menu's lower-left corner and the menu's size: rows are 0.015
// high, items laid out from the bottom up under a header line. -1 when the
// mouse is over the header, the margin or outside: only an item in 0..n-1
// may act.
int context_menu_item_at(int item_count, float rx, float ry, float width, float height);

}  // namespace hm
