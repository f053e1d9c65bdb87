#include "render/scene/light.h"

#include "engine/core/random.h"

namespace hm {

// A light's flicker phase only staggers how lights flicker, so it comes from
// a sequence of its own: what only changes the picture never moves the game's
// random sequence, and recorded play goes the same headless and in a window,
// at any frame rate.
std::int32_t draw_flicker_phase() {
  static std::uint32_t state = 0x2545f491u;
  state = state * 1664525u + 1013904223u;
  return static_cast<std::int32_t>((state >> 16) % 1017u);
}

light::light() : flicker_phase(draw_flicker_phase()) {}

void light::compute_strength_from_color() {
  if (type == light_type_point) strength = (colour.r + colour.g + colour.b) * 10.0f;
}

}  // namespace hm
