#pragma once
// Where a point of the world map stands in the map window's view, for tests
// that put the pointer on a party or on the ground as a player does.
#include "engine/core/math.h"
#include "screens/world_map/world_map_window.h"
#include "widgets/widget/mesh_builders.h"
#include "widgets/widget/widget.h"

namespace hm::test {

// The point's place in the map view, in interface space (false when the
// camera does not see it).
inline bool view_point(const world_map_window& w, const vec3& p, ui_vec2& out) {
  float sx = 0.0f;
  float sy = 0.0f;
  if (!w.map_view->view_camera.world_to_screen(p, sx, sy)) return false;
  out = {w.map_view->absolute_position.x + sx * w.map_view->size.x,
         w.map_view->absolute_position.y + (1.0f - sy) * w.map_view->size.y};
  return sx >= 0.0f && sx <= 1.0f && sy >= 0.0f && sy <= 1.0f;
}

}  // namespace hm::test
