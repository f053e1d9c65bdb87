/*
 * Gives the map light's target colours for day or night and the weather. It derives the sky colour
 * by dimming the clear-day sky, channel by channel, against the light of a clear, haze-free day's
 * targets.
 */
#include "campaign/map/map_lighting.h"

#include <algorithm>
#include <cmath>

namespace hm {

bool is_map_daytime(float hour_of_day) { return hour_of_day >= 4.0f && hour_of_day < 20.0f; }

map_light_colours map_light_targets(bool day, float cloud, float haze, bool pixel_shaders) {
  map_light_colours t;
  if (day) {
    // Clear weather gives g = 3.3 and a sun of about (1.12, 0.99, 0.65); full cloud and full haze
    // give g = 0.3.
    const float g = 3.3f - 2.0f * cloud - haze;
    t.sun = {g * 0.339f, g * 0.3f, g * 0.198f, 1.0f};
    t.second = {0.65f, 0.68f, 0.71f, 1.0f};
    const float c = (2.0f * (haze + cloud) + 1.0f) * 0.08f;
    t.ambient = {c + 0.24f, c + 0.28f, c + 0.44f, 1.0f};
  } else {
    t.sun = {0.095f, 0.116f, 0.24f, 1.0f};
    t.second = {0.11f, 0.18f, 0.25f, 1.0f};
    t.ambient = {0.035f, 0.04f, 0.14f, 1.0f};
  }
  if (!pixel_shaders) t.second = {std::sqrt(t.second.r), std::sqrt(t.second.g), std::sqrt(t.second.b), 1.0f};
  return t;
}

std::uint32_t map_sky_colour(const map_light_colours& current) {
  const map_light_colours day = map_light_targets(true, 0.0f, 0.0f, true);
  const float light[3] = {current.sun.r + current.ambient.r, current.sun.g + current.ambient.g,
                          current.sun.b + current.ambient.b};
  // An all-zero light returns the clear sky rather than black.
  if (light[0] <= 0.0f && light[1] <= 0.0f && light[2] <= 0.0f) return map_clear_day_sky_colour;
  const float full[3] = {day.sun.r + day.ambient.r, day.sun.g + day.ambient.g, day.sun.b + day.ambient.b};
  std::uint32_t out = map_clear_day_sky_colour & 0xFF000000u;
  for (int k = 0; k < 3; ++k) {
    const int shift = 16 - 8 * k;
    const float channel = static_cast<float>((map_clear_day_sky_colour >> shift) & 0xFFu);
    const float scaled = channel * std::clamp(light[k] / full[k], 0.0f, 1.0f);
    // Nearest, halves down.
    const auto v = static_cast<std::uint32_t>(std::ceil(scaled - 0.5f));
    out |= std::min(v, 255u) << shift;
  }
  return out;
}

}  // namespace hm
