#pragma once
// Whether a stretch of a ray passes through a placed collision body: the
// editor's pick of what stands under the pointer.
#include "engine/core/math.h"

namespace hm {

class body_part;

// True when the segment a-b meets the placed part: enters a sphere or a
// capsule, or crosses a face or a manifold's polygon (from either side). A
// composite meets it when one of its parts does.
bool segment_meets_body(const body_part& part, const vec3& a, const vec3& b);

}  // namespace hm
