#pragma once
// data/inputs/map_battle_click.txt replayed by the running game on both of
// its drawing paths, the game started as the built game starts it: with the
// launcher's "Fixed function" (no vertex or pixel shaders) and with shaders.
// A recording layer beneath the device looks at every draw. On the world map
// the sample's places and marks ask for each blend mode and each texture
// generation the engine has: the towns' walls take their stone from the
// second texture-coordinate set, the villages' walls and roofs an
// environment picture by the camera-space normal, the player's rider one by
// the reflection vector, the ride marker glows (added, by alpha) with a
// sphere map, the tracks tint the ground (multiplied) and the crossed swords
// over a battle shade it (multiplied, the other number of the mode) with
// stone by the camera-space position.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/app/recorded_input.h"
#include "engine/settings/ruv_config.h"
#include "platform/gpu/null_device.h"
#include "render/support/recording_device.h"
#include "render/view/scene_view.h"
#include "drawing_path.h"
#include "widgets/windows/window_manager.h"

namespace hm::test {

namespace map_finishes {
namespace gpu = platform::gpu;
constexpr const char* recording = "map_battle_click.txt";

// What the world map's draws asked for, as the render-state cache had it and
// as the device received it.
struct asked {
  std::set<std::int32_t> blend_modes;
  std::set<std::int32_t> texgen_modes;
  // Stage 0's coordinate source and whether its texture transform was on.
  std::set<std::pair<std::uint32_t, std::uint32_t>> coordinate_sources;
  // (alpha blending on, source factor, destination factor).
  std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> blend_states;
};

template <bool Shaders>
class MapFinishes : public drawing_path_play {
 protected:
  static void SetUpTestSuite() { start_on_drawing_path(Shaders); }

  // The recording played out, every draw on the world map looked at.
  static asked play() {
    asked seen;
    bool on_map = false;
    log->at_draw = [&](const gpu::device& d) {
      if (!on_map) return;
      using rs = gpu::render_state;
      using ts = gpu::texture_stage_state;
      seen.blend_modes.insert(g_scene_view.cache.blend_mode());
      seen.texgen_modes.insert(g_scene_view.cache.texgen_mode(0));
      seen.coordinate_sources.insert({d.get_texture_stage_state(0, ts::texcoord_index),
                                      d.get_texture_stage_state(0, ts::texture_transform_flags)});
      seen.blend_states.insert({d.get_render_state(rs::alpha_blend_enable), d.get_render_state(rs::src_blend),
                                d.get_render_state(rs::dest_blend)});
    };
    const bool played = replay(recording, [&] { on_map = g_window_manager.top_id() == window_id::world_map; });
    log->at_draw = nullptr;
    EXPECT_TRUE(played) << recording << " did not play to its end";
    return seen;
  }
};

inline const std::set<std::int32_t> every_blend_mode = {0, 1, 2, 3, 4};
// The vertex's sets 0 and 1, a sphere map, the camera-space normal, the
// reflection vector and the camera-space position.
inline const std::set<std::int32_t> every_texgen_mode = {0, 1, 16, 32, 48, 64};

inline std::uint32_t factor(gpu::blend b) { return gpu::state_value(b); }

// Both paths ask for every mode; the device gets the blend each stands for
// (3 and 4 the same one).
inline void expect_every_mode(const asked& seen) {
  for (std::int32_t mode : every_blend_mode) EXPECT_TRUE(seen.blend_modes.count(mode)) << "blend mode " << mode;
  for (std::int32_t mode : every_texgen_mode)
    EXPECT_TRUE(seen.texgen_modes.count(mode)) << "texture generation " << mode;
  EXPECT_TRUE(seen.blend_states.count({1, factor(gpu::blend::src_alpha), factor(gpu::blend::one)})) << "added";
  EXPECT_TRUE(seen.blend_states.count({1, factor(gpu::blend::zero), factor(gpu::blend::src_color)})) << "multiplied";
  EXPECT_TRUE(seen.blend_states.count({1, factor(gpu::blend::src_alpha), factor(gpu::blend::inv_src_alpha)}))
      << "alpha";
}

}  // namespace map_finishes
}  // namespace hm::test
