#pragma once
// Where one of a widget's meshes lands on the screen, in the interface's
// space (x 0 to 1, y 0 to 0.75): the bounds of its drawn points, moved by the
// mesh's frame and the widget's place.
#include <algorithm>

#include "engine/resource/mesh.h"
#include "widgets/widget/widget.h"

namespace hm::test {

struct drawn_area {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};

// Nothing drawn (no mesh in the slot) leaves the bounds empty (x0 > x1).
inline drawn_area drawn_mesh_area(const widget& w, int slot) {
  drawn_area a;
  const mesh* m = w.get_mesh(slot);
  if (!m) return a;
  for (std::size_t i = 0; i < m->get_points().size(); ++i) {
    const vec3 p = m->local_frame.transform_point_to_global(m->drawn().position(i));
    a.x0 = std::min(a.x0, w.absolute_position.x + p.x);
    a.y0 = std::min(a.y0, w.absolute_position.y + p.y);
    a.x1 = std::max(a.x1, w.absolute_position.x + p.x);
    a.y1 = std::max(a.y1, w.absolute_position.y + p.y);
  }
  return a;
}

}  // namespace hm::test
