#pragma once
// Looks at a drawn picture of the world map window for land that shows no
// ground: the window clears its view to the sky of the hour before the
// terrain is drawn, so land where that colour shows was never drawn (a terrain block
// left out of the view). Points are taken around every town and village the
// view shows, and on a grid over the whole view; each is found on the map
// through the window's own camera, and only land near enough for the haze to
// leave its colour counts. Each finding is one line.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "campaign/game/campaign_game.h"
#include "campaign/map/map_lighting.h"
#include "campaign/map/world_map.h"
#include "render/view/interface_view.h"
#include "screens/world_map/map_picking.h"
#include "screens/world_map/world_map_window.h"
#include "widgets/widget/mesh_builders.h"
#include "support/camera_ray.h"

namespace hm::test {

namespace drawn_map {

// The ground point seen at a point of the view (fractions of its width and
// height from its top left) and the kind of its face; false when the ray
// meets no ground.
inline bool ground_seen_at(const map_scene& ground, const world_map& map, const camera& eye, float sx, float sy,
                           vec3& point, int& kind) {
  vec3 origin;
  vec3 direction;
  test::camera_ray(eye, sx, sy, origin, direction);
  int face = -1;
  if (!pick_map_ground(ground, origin, origin + direction * eye.far, point, face) || !map.valid_face(face)) return false;
  kind = map.faces[static_cast<std::size_t>(face)].terrain;
  return true;
}

inline bool shows_clear_colour(std::uint32_t argb, std::uint32_t clear) {
  std::uint32_t most = 0;
  for (int shift : {0, 8, 16}) {
    const std::uint32_t a = (argb >> shift) & 0xFFu, b = (clear >> shift) & 0xFFu;
    most = std::max(most, a > b ? a - b : b - a);
  }
  return most <= 6;
}

}  // namespace drawn_map

// What the look found: the land points looked at on the grid, those of them
// without ground, and a line for each fault.
struct map_ground_look {
  int land = 0;
  int missing = 0;
  std::vector<std::string> found;
};

// `argb` is the picture of the whole screen (`width` x `height`, rows from
// the top) with the world map window open and drawn.
inline map_ground_look look_at_map_ground(const world_map_window& w, const campaign_game& c,
                                          const std::vector<std::uint32_t>& argb, std::uint32_t width,
                                          std::uint32_t height) {
  map_ground_look look;
  std::vector<std::string>& found = look.found;
  if (!w.map_view || argb.size() < std::size_t{width} * height) return look;
  const camera& eye = w.camera.view;
  const world_map& map = c.map.map;
  // The colour the window clears its view to, as it does when drawing.
  const std::uint32_t clear = map_sky_colour(c.scene.lighting);
  const view_rectangle view = interface_area_pixels(w.map_view->absolute_position.x, w.map_view->absolute_position.y,
                                                    w.map_view->size.x, w.map_view->size.y, width, height);
  if (view.width == 0 || view.height == 0) return look;
  // Far land fades into the haze, which has the clear colour: only land
  // within reach of the camera's own distance is looked at.
  const float reach = 2.0f * w.camera.distance + 20.0f;
  constexpr float coast_room = 0.5f;
  // The pixel of a world point, when it lies in the view.
  const auto pixel_of = [&](const vec3& p, std::uint32_t& px, std::uint32_t& py) {
    float sx = 0.0f;
    float sy = 0.0f;
    if (!eye.world_to_screen(p, sx, sy) || sx < 0.0f || sx >= 1.0f || sy < 0.0f || sy >= 1.0f) return false;
    px = view.x + std::min(view.width - 1, static_cast<std::uint32_t>(sx * static_cast<float>(view.width)));
    py = view.y + std::min(view.height - 1, static_cast<std::uint32_t>(sy * static_cast<float>(view.height)));
    return true;
  };
  const auto bare = [&](std::uint32_t px, std::uint32_t py) {
    return drawn_map::shows_clear_colour(argb[std::size_t{py} * width + px], clear);
  };
  // Land, with land all round it: a pixel on the coast may show the water
  // beside the point found.
  const auto land_near = [&](const vec3& p, int kind) {
    const vec3 d = p - eye.frame.origin;
    if (is_water_terrain(kind) || std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) > reach) return false;
    for (const float dx : {-coast_room, coast_room})
      for (const float dy : {-coast_room, coast_room}) {
        const int face = map.find_face_at(p.x + dx, p.y + dy);
        if (!map.valid_face(face) || is_water_terrain(map.faces[static_cast<std::size_t>(face)].terrain)) return false;
      }
    return true;
  };
  char line[160];

  // Around every town and village: eight points on the ground a unit from
  // its middle, beside its icon.
  const party_pool& pool = c.state.parties;
  for (std::int32_t id = pool.first_active_party(); id < pool.next_id(); id = pool.next_active_party(id)) {
    const party* p = pool.find_active(id);
    if (!p || !(p->flags & party_flag_fixed_place)) continue;
    for (int k = 0; k < 8; ++k) {
      const float a = static_cast<float>(k) * 0.7853982f;
      const float x = p->position.x + std::cos(a);
      const float y = p->position.y + std::sin(a);
      const int face = map.find_face_at(x, y);
      if (!map.valid_face(face)) continue;
      const vec3 ground(x, y, map.height_at(face, x, y));
      std::uint32_t px = 0;
      std::uint32_t py = 0;
      if (!land_near(ground, map.faces[static_cast<std::size_t>(face)].terrain) || !pixel_of(ground, px, py) ||
          !bare(px, py))
        continue;
      std::snprintf(line, sizeof line, "map ground missing beside %s at pixel (%u, %u)", p->name.c_str(), px, py);
      found.emplace_back(line);
      break;
    }
  }

  // A grid over the view, about 32 points across.
  const std::uint32_t step = std::max(4u, view.width / 32);
  int missing = 0;
  int land = 0;
  std::uint32_t first_x = 0;
  std::uint32_t first_y = 0;
  for (std::uint32_t py = view.y + step / 2; py < view.y + view.height; py += step)
    for (std::uint32_t px = view.x + step / 2; px < view.x + view.width; px += step) {
      const float sx = (static_cast<float>(px - view.x) + 0.5f) / static_cast<float>(view.width);
      const float sy = (static_cast<float>(py - view.y) + 0.5f) / static_cast<float>(view.height);
      vec3 ground;
      int kind = 0;
      if (!drawn_map::ground_seen_at(c.scene, map, eye, sx, sy, ground, kind) || !land_near(ground, kind)) continue;
      ++land;
      if (!bare(px, py)) continue;
      if (missing++ == 0) {
        first_x = px;
        first_y = py;
      }
    }
  if (missing > 0) {
    std::snprintf(line, sizeof line, "map ground missing over land at %d of %d points, the first at pixel (%u, %u)",
                  missing, land, first_x, first_y);
    found.emplace_back(line);
  }
  look.land = land;
  look.missing = missing;
  return look;
}

// The faults alone.
inline std::vector<std::string> check_map_ground(const world_map_window& w, const campaign_game& c,
                                                 const std::vector<std::uint32_t>& argb, std::uint32_t width,
                                                 std::uint32_t height) {
  return look_at_map_ground(w, c, argb, width, height).found;
}

}  // namespace hm::test
