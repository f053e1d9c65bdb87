#pragma once
// The scene's own marks that start hidden: the sun's mesh where the
// resources have one, and the editor's cursor, which the ground brushes show
// on the ground under the mouse, as wide as the brush reaches.
#include <cstdint>

#include "engine/core/math.h"

namespace hm {

class mission;

// The cursor's marks: a ring of radius 1 and a cross at its middle, each a
// mesh of its own in additive vertex colours, flat on the ground.
inline constexpr int edit_cursor_ring_segments = 32;
inline constexpr float edit_cursor_ring_width = 0.04f;
inline constexpr float edit_cursor_cross_half_length = 0.15f;
// Over the ground, so that the ground does not hide the marks.
inline constexpr float edit_cursor_lift = 0.05f;
inline constexpr std::uint32_t edit_cursor_colour = 0xFF305070u;

// Makes the mission's sun entity (the "sun" mesh tinted by `sun_colour`, when
// the resources have one) and its cursor entity (the "edit_cursor" mesh when
// there is one, then the ring and the cross with the material
// "vertex_color_add_mat"), both hidden. Nothing without a scene.
void create_sun_and_edit_cursor(mission& m, const vec3& sun_colour);

// Shows the cursor centred on `at` and scaled to `radius` across (its height
// kept), or hides it when `at` is null.
void show_edit_cursor(mission& m, const vec3* at, float radius);

}  // namespace hm
