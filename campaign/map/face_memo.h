#pragma once
// What a step of a moving party reads of the map face it stands on, kept by
// the party: most steps end on the same face, and the party's own record is
// read in order with the others' while the faces lie all over a large map.
#include <cstdint>

#include "engine/core/math.h"

namespace hm {

// A box of points (lo above hi: none).
struct face_box {
  float lo[2] = {1.0f, 1.0f};
  float hi[2] = {0.0f, 0.0f};

  bool holds(float x, float y) const { return x >= lo[0] && x <= hi[0] && y >= lo[1] && y <= hi[1]; }
};

// A face as the map had it at its stamp (see world_map::face_stamp): one
// cache line.
struct face_memo {
  std::int32_t face = -1;
  std::uint32_t stamp = 0;
  face_box grid_box;
  std::int32_t terrain = 0;
  // Whether the face is linked to itself (not so for a bridge that joins no
  // region).
  std::int32_t self_linked = 0;
  vec3 plane_point;
  vec3 normal;
};

}  // namespace hm
