#pragma once
// What the scene edit mode shows over the scene: the navigation graph's
// faces, sides and corners, and the water plane, each made once a mission.
#include <cstdint>
#include <memory>

#include "engine/core/math.h"

namespace hm {

class entity;
class mesh;
class mission;

// Owner words that mark the edit mode's own entities.
inline constexpr std::int32_t nav_marker_owner = -20;
inline constexpr std::int32_t water_marker_owner = -21;
// The scene editor's own: the outline over the instance under the mouse, the
// outline of the selection (placed at its primary) and the object about to
// be added.
inline constexpr std::int32_t hover_marker_owner = -22;
inline constexpr std::int32_t selection_marker_owner = -23;
inline constexpr std::int32_t preview_marker_owner = -24;

// The scene's entity with that owner word, or null.
entity* find_marker_entity(const mission& m, std::int32_t owner);
// Makes the markers the scene does not have yet.
void create_edit_mode_entities(mission& m);

// The marker entity with that owner word, made (hidden, without meshes) when
// the scene has none; null without a scene.
entity* edit_marker(mission& m, std::int32_t owner);
// An empty mesh drawn in vertex colours, as every marker is.
std::unique_ptr<mesh> new_marker_mesh();
// The twelve edges of the box lo..hi as thin strips of one colour, seen from
// every side.
void add_box_outline(mesh& out, const vec3& lo, const vec3& hi, std::uint32_t colour);
// Hides each of the scene editor's markers the scene has.
void hide_edit_markers(mission& m);

}  // namespace hm
