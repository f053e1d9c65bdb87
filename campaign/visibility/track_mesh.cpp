/*
 * Draws the spotted tracks as one mesh, each coloured by its age. rebuild_track_mesh reads the
 * tracking skill and the lifetime base once and hands them to track_colour for every track.
 */
#include "campaign/visibility/track_mesh.h"

#include <algorithm>
#include <memory>

#include "campaign/movement/campaign_world_map.h"
#include "campaign/party/campaign_state.h"
#include "campaign/visibility/map_visibility.h"
#include "engine/core/math.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"
#include "script/host/skill_ids.h"

namespace hm {

namespace {

constexpr std::uint32_t untold_age_colour = 0xFFA8A8A8u;

}  // namespace

std::uint32_t track_colour(float age, float lifetime_base, int tracking_skill) {
  if (tracking_skill < 2) return untold_age_colour;
  // The share of the base used up; a base of 0 or less counts as fully aged. Example: an age of
  // base/6 gives t = 0.5, with red 1.05 and green 0.4.
  const float a = lifetime_base > 0.0f ? std::min(age / lifetime_base, 1.0f) : 1.0f;
  const float t = 3.0f * a;
  color c{0.0f, 0.0f, 0.0f, 1.0f};
  if (t < 1.0f) {
    c.r = 1.2f - 0.3f * t;
    c.g = 0.8f * t;
  } else {
    const float u = std::min(t - 1.0f, 1.0f);
    c.r = 0.9f * (1.0f - u);
    c.g = 0.8f * (1.0f - u) + 0.6f * u;
    c.b = 0.8f * u;
  }
  // The OR forces alpha to full whatever the conversion gives.
  return color_to_argb(c) | 0xFF000000u;
}

void rebuild_track_mesh(const campaign_state& st, const std::vector<map_track>& tracks, mesh& out, bool reveal_all) {
  out.clear_geometry();
  const mesh* print = g_resource_manager.find_mesh(ruv_string("track"));
  const mesh* remains = g_resource_manager.find_mesh(ruv_string("battle_track"));
  const party* player = st.find_party(st.player_party);
  const int skill = player ? player->get_skill_level(st, skill_tracking) : 0;
  const float base = track_lifetime_base(st);
  // The shapes take each track's colour in a scratch copy before they join
  // the merged mesh.
  std::unique_ptr<mesh> coloured;
  for (const map_track& t : tracks) {
    if (!reveal_all && (t.word & track_spotted) == 0) continue;
    const mesh* shape = (t.word & track_battle_remains) != 0 ? remains : print;
    if (shape == nullptr) continue;
    // Every track gets its own copy, so colouring its vertices leaves the shared resource meshes
    // unchanged; the previous copy is freed when replaced.
    coloured = shape->create_copy();
    coloured->set_vertex_color(track_colour(t.age, base, skill));
    out.append_mesh_whole(*coloured, t.placement);
  }
  // The bounding box is computed after every shape has been appended.
  out.compute_bounding_box();
  out.mark_vertices_changed();
  out.mark_faces_changed();
}

}  // namespace hm
