#pragma once
// What the scene editor shows over the scene besides the dialog: an outline
// over the instance under the mouse, an outline around the selection that
// follows its primary, and the object about to be added, standing where it
// would go. Each is one marker entity of the mission's scene whose visible
// byte the editor sets every frame.
#include <cstdint>

#include "editor/mode/edit_mode_state.h"
#include "engine/core/math.h"

namespace hm {

class mission;
struct scene_prop_instance;

// Outline colours: the hovered instance, the primary, the rest of the selection.
inline constexpr std::uint32_t hover_outline_colour = 0x80229933u;
inline constexpr std::uint32_t primary_outline_colour = 0xA0DD7711u;
inline constexpr std::uint32_t selection_outline_colour = 0x70886611u;
// The selection's outline stands this far outside what it outlines.
inline constexpr float selection_outline_push = 0.01f;

// The box an instance's outline draws, in its frame and at its scale: its
// entity's meshes, else half a metre around its origin (an entry point, a
// prop without a mesh).
void instance_outline_box(const scene_prop_instance& p, vec3& lo, vec3& hi);

class edit_markers {
 public:
  // The hover outline over `instance` (-1 or `shown` false: hidden); made
  // anew when the instance changes.
  void show_hover(mission& m, std::int32_t instance, bool shown);
  // The selection's outline at its primary; `rebuild` remakes it (the
  // selection or a scale changed). Hidden without a primary.
  void show_selection(mission& m, const edit_mode_state& s, bool rebuild, bool shown);
  // The preview of (class, kind, variation): the meshes the placed object
  // would show, copied from the module's.
  void build_preview(mission& m, std::int32_t object_class, std::int32_t kind, std::int32_t variation);
  void place_preview(mission& m, const frame& at, const vec3& scale, bool shown);
  // Hides all three (leaving the edit mode, or another sub-mode).
  void hide(mission& m);

 private:
  std::int32_t hover_built_ = -1;
  std::int32_t selection_built_ = -1;
};

}  // namespace hm
