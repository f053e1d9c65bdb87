/*
 * Answers a ragdoll's questions about the scene around it: the ground faces and capsules in a box,
 * the height of the highest floor under a point, the body-fall sound and a uniform random draw.
 * Each answer goes through the held scene pointer. Without a scene, collection adds nothing and
 * the height is the lowest float.
 */
#include "mission/physics/scene_surroundings.h"

#include <limits>

#include "engine/audio/sound_manager.h"
#include "engine/collision/face.h"
#include "engine/core/random.h"
#include "render/scene/scene_world.h"

namespace hm {

namespace {

// The height of the face's plane at (x, y) when the polygon covers that point
// seen from above; false otherwise (and for upright faces).
bool face_height_at(const face& f, float x, float y, float& height) {
  // Caps the count at the face's vertex storage so the loop never reads past it. Fewer than three
  // vertices make no polygon, and a normal with almost no vertical part would make the division
  // below blow up.
  const int n = f.vertex_count < face::max_vertices ? f.vertex_count : face::max_vertices;
  if (n < 3 || !(std::fabs(f.normal.z) > 1e-4f)) return false;
  bool inside = false;
  // Even-odd crossing test in the XY plane: a ray from (x, y) toward +x flips `inside` at each
  // edge it crosses. For a square (0,0)-(2,2) and the point (1,1), only the edge at x = 2 is
  // crossed, so the point is inside.
  for (int i = 0, j = n - 1; i < n; j = i++) {
    const vec3& a = f.vertices[i];
    const vec3& b = f.vertices[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  if (!inside) return false;
  const vec3& p = f.vertices[0];
  // Solves the plane equation n·(q − p) = 0 for z at (x, y), using the first vertex as p.
  height = p.z - (f.normal.x * (x - p.x) + f.normal.y * (y - p.y)) / f.normal.z;
  return true;
}

}  // namespace

void scene_ragdoll_surroundings::collect_ground(const vec3& box_min, const vec3& box_max,
                                                std::vector<vec3>& triangles, std::vector<ground_capsule>& capsules) {
  if (scene_) collect_scene_ground(*scene_, box_min, box_max, triangles, capsules);
}

float scene_ragdoll_surroundings::ground_height(const vec3& at) {
  float best = std::numeric_limits<float>::lowest();
  if (!scene_) return best;
  std::vector<body_part*> parts;
  // Looks from half a metre above the point down to 1000 m below it, so a floor slightly above the
  // point still counts.
  scene_->collect_body_parts_along_segment(at + vec3(0, 0, 0.5f), at - vec3(0, 0, 1000.0f), 0, parts);
  for (const body_part* part : parts) {
    if (!part || part->get_type_id() != face_type_id) continue;
    float h = 0.0f;
    // Keeps the highest covering face that is at most half a metre above the point; higher faces
    // are skipped.
    if (face_height_at(static_cast<const face&>(*part), at.x, at.y, h) && h <= at.z + 0.5f && h > best) best = h;
  }
  return best;
}

void scene_ragdoll_surroundings::play_body_fall(const vec3& at, float pitch) {
  const sound_random_scope kept;
  const int sound = g_sound_manager.find_sound("snd_body_fall_big");
  // A sound that cannot be found plays nothing.
  if (sound >= 0) g_sound_manager.play_sound(sound, 0, at, pitch);
}

// Scales the raw draw by 1/32768; a draw of 16384 gives 0.5.
float scene_ragdoll_surroundings::random_unit() { return static_cast<float>(random_next()) / 32768.0f; }

}  // namespace hm
