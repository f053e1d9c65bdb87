#pragma once
// Light as the display shows it. Without pixel programs the device draws
// colours as they are, so light worked out as light (baked into vertex
// colours, a hair's tint) is raised to 1/2.2 first, as the programs' output
// is by the display.
#include <algorithm>
#include <cmath>

#include "engine/core/math.h"

namespace hm {

inline float shown_by_display(float light) { return std::pow(std::max(light, 0.0f), 0.45454544f); }

// The colour's red, green and blue shown; its alpha kept.
inline color shown_by_display(const color& light) {
  return color{shown_by_display(light.r), shown_by_display(light.g), shown_by_display(light.b), light.a};
}

inline vec3 shown_by_display(const vec3& light) {
  return vec3(shown_by_display(light.x), shown_by_display(light.y), shown_by_display(light.z));
}

}  // namespace hm
