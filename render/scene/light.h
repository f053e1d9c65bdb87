#pragma once
// A light of a scene: the sun and fill lights of the time of day (directional)
// and the point lights that scripts add.
#include <cstdint>

#include "engine/core/math.h"

namespace hm {

constexpr std::int32_t light_type_point = 0;
constexpr std::int32_t light_type_directional = 2;
// flags bits: the second (fill) light, and a weak sun that casts no shadow.
constexpr std::int32_t light_flag_fill = 0x1;
constexpr std::int32_t light_flag_weak_sun = 0x2;

// The next light's flicker phase (0..1016): lights made at one time flicker
// out of step with one another.
std::int32_t draw_flicker_phase();

class light {
 public:
  // The defaults; the flicker phase is drawn from the engine's random source.
  light();

  // A point light's range from its colour: (r + g + b) x 10. Other types keep
  // their strength.
  void compute_strength_from_color();

  std::int32_t type = light_type_point;
  color colour;
  vec3 position;
  vec3 direction = vec3(0.0f, 1.0f, 0.0f);
  float strength = 0.0f;
  // How strongly the light flickers and the noise cell size of its flicker
  // (a script's light of a torch or a fire).
  float flicker_amount = 0.0f;
  float flicker_cell = 1.0f;
  std::int32_t flags = 0;
  std::int32_t flicker_phase = 0;
};

}  // namespace hm
