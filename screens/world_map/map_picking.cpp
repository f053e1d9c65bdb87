/*
 * Finds what the mouse ray meets on the world map. Ground picking clips the ray to the map's
 * height band, collects the scene's body parts along the clipped segment and keeps the nearest
 * face hit. Entity picking tests a zero-radius capsule along the ray against each candidate's
 * placed capsule and ranks hits by a biased origin distance. Track picking uses spheres that grow
 * with distance, and menu picking turns a mouse offset into a row.
 */
#include "screens/world_map/map_picking.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "campaign/map/map_scene.h"
#include "engine/collision/body_collision.h"
#include "engine/collision/ray_face.h"
#include "render/scene/scene_world.h"

namespace hm {

namespace {

// Cuts the segment a-b to the heights from low to high; false when no part of
// it lies within them.
bool cut_to_heights(vec3& a, vec3& b, float low, float high) {
  // t0 and t1 are where the segment's z crosses low and high: with a.z 10, b.z 0, low 1 and high 5
  // they are 0.9 and 0.5, swapped to 0.5..0.9, leaving a at z 5 and b at z 1.
  const float dz = b.z - a.z;
  // A level segment is kept whole, or dropped whole, by its one height.
  if (std::fabs(dz) < 1e-12f) return a.z >= low && a.z <= high;
  float t0 = (low - a.z) / dz;
  float t1 = (high - a.z) / dz;
  if (t0 > t1) std::swap(t0, t1);
  t0 = std::max(t0, 0.0f);
  t1 = std::min(t1, 1.0f);
  if (t0 > t1) return false;
  const vec3 d = b - a;
  // b is moved before a because both ends are measured from the original a.
  b = a + d * t1;
  a = a + d * t0;
  return true;
}

}  // namespace

bool cut_ray_to_map_heights(const map_scene& ground, float top, vec3& a, vec3& b) {
  // The 0.01 margin keeps a band 0.02 thick even where lowest and highest ground are equal.
  return cut_to_heights(a, b, ground.ground_low - 0.01f, std::max(ground.ground_high, top) + 0.01f);
}

bool pick_map_ground(const map_scene& ground, const vec3& a, const vec3& b, vec3& point, int& picked) {
  if (!ground.scene) return false;
  // Only the cells under the stretch of the ray within the ground's heights
  // are looked in.
  vec3 from = a;
  vec3 to = b;
  if (!cut_ray_to_map_heights(ground, ground.ground_high, from, to)) return false;
  const vec3 d = to - from;
  // A zero-length or NaN segment is rejected.
  if (!(d.x * d.x + d.y * d.y + d.z * d.z > 0.0f)) return false;
  std::vector<body_part*> parts;
  ground.scene->collect_body_parts_along_segment(from, to, 0, parts);
  // Starting beyond any accepted parameter (0..1) lets the first hit win.
  float best = 2.0f;
  int best_face = -1;
  for (const body_part* p : parts) {
    if (p->get_type_id() != face_type_id) continue;
    const float t = ray_face_parameter(static_cast<const face&>(*p), from, d);
    if (t < 0.0f || t > 1.0f) continue;
    // On a tie the smaller tag wins, so the result does not hang on collection order.
    if (t < best || (t == best && p->tag < best_face)) {
      best = t;
      best_face = p->tag;
    }
  }
  if (best_face < 0) return false;
  // best is a parameter of the clipped segment, not of a-b.
  point = from + d * best;
  picked = best_face;
  return true;
}

capsule make_map_entity_capsule() { return capsule(vec3(0.0f, 0.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f), 0.3f); }

capsule place_map_entity_capsule(const hm::frame& at) {
  capsule placed = make_map_entity_capsule();
  placed.transform_to_frame(at);
  return placed;
}

int pick_map_entity(const std::vector<map_pick_candidate>& candidates, const vec3& a, const vec3& b, float limit) {
  const vec3 d = b - a;
  if (!(d.x * d.x + d.y * d.y + d.z * d.z > 0.0f)) return -1;
  // The ray is a capsule too, a thin one.
  const capsule ray(a, b, 0.0f);
  int best = -1;
  // Starting at limit, only distances strictly below it count; equal distances keep the earlier
  // candidate.
  float best_distance = limit;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const map_pick_candidate& c = candidates[i];
    if (c.excluded) continue;
    if (collide_bodies(ray, c.body, 0, nullptr) == 0) continue;
    const vec3 origin = c.origin - a;
    float distance = std::sqrt(origin.x * origin.x + origin.y * origin.y + origin.z * origin.z);
    // A party 10 away counts 9.6 and the player's party 9.4 away counts 9.75, so the other party
    // is taken.
    if (c.is_party) distance -= 0.4f;
    if (c.is_player) distance += 0.35f;
    if (distance < best_distance) {
      best_distance = distance;
      best = static_cast<int>(i);
    }
  }
  return best;
}

std::int32_t pick_map_track(const std::vector<vec3>& positions, const std::vector<bool>& shown, const vec3& a,
                            const vec3& b, float limit) {
  const vec3 d = b - a;
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (!(length > 0.0f)) return -1;
  const vec3 dir = d * (1.0f / length);
  std::int32_t best = -1;
  float best_distance = limit;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    // Positions beyond the end of shown are skipped.
    if (i >= shown.size() || !shown[i]) continue;
    const vec3 to = positions[i] - a;
    const float distance = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
    if (!(distance < best_distance)) continue;
    // At 20 units the radius is 0.23.
    const float radius = 0.01f * distance + 0.03f;
    // Clamping along to the segment measures off from the nearest point of a-b, so a track past b
    // is measured from b.
    const float along = std::clamp(to.x * dir.x + to.y * dir.y + to.z * dir.z, 0.0f, length);
    const vec3 off = to - dir * along;
    if (off.x * off.x + off.y * off.y + off.z * off.z > radius * radius) continue;
    best_distance = distance;
    best = static_cast<std::int32_t>(i);
  }
  return best;
}

int context_menu_item_at(int item_count, float rx, float ry, float width, float height) {
  if (item_count <= 0) return -1;
  // Every edge has 0.01 slack except the bottom.
  if (rx < -0.01f || rx > width + 0.01f || ry < 0.0f || ry > height + 0.01f) return -1;
  int row = 0;
  while (static_cast<float>(row + 1) * 0.015f < ry) ++row;
  // Rows count up from the bottom: ry 0.02 is row 1, item n-2; rows above the last item give a
  // negative index and so -1.
  const int item = item_count - row - 1;
  return item >= 0 && item < item_count ? item : -1;
}

}  // namespace hm
