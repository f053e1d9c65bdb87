#pragma once
// The world map's light through the day: the sun, a second and an ambient
// colour each ease towards their targets for the hour and the weather, and
// the map's light and scene take them (update_map_lighting, map_scene.h).
#include <cstdint>

#include "engine/core/math.h"

namespace hm {

struct map_light_colours {
  color sun{0.0f, 0.0f, 0.0f, 1.0f};
  color second{0.0f, 0.0f, 0.0f, 1.0f};
  color ambient{0.0f, 0.0f, 0.0f, 1.0f};
};

// Day lasts from hour 4 up to hour 20 of the day.
bool is_map_daytime(float hour_of_day);

// The colours the light eases towards, by day or night and the weather
// (cloud and haze 0..1). Without pixel shaders the second colour's channels
// are square roots of their values.
map_light_colours map_light_targets(bool day, float cloud, float haze, bool pixel_shaders);

// The sky over the map, which its background, its haze and the water's
// mirror show: a clear day's sky colour dimmed, channel by channel, by how
// far the light (the sun and the ambient together) falls below a clear
// day's; never brighter than the clear day's. A map never lit yet shows
// the clear day's.
inline constexpr std::uint32_t map_clear_day_sky_colour = 0xFF5A7A9Au;
std::uint32_t map_sky_colour(const map_light_colours& current);

}  // namespace hm
