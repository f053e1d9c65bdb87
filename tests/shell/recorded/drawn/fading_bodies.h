// Bodies fading out, as the running game draws them on both of its drawing
// paths (the launcher's "Fixed function" and shaders): the battle of
// corpses_and_ragdolls_none.txt, whose video options leave no room for a
// single corpse, so that every body, once frozen, fades out over 3 s. A
// recording layer beneath the device looks at every draw.
//
// A fading body is drawn with its colour times (1, 1, 1, a), a = 1 - t / 3
// after t seconds of fading, alpha-blended (source alpha, one minus source
// alpha). With shaders the effect's "vMaterialColor" carries a (the body's
// meshes are white and opaque: 1 x a). Without them the texture factor holds
// the colour packed (each channel x 256, at most 255: alpha floor(256 a)), and
// a stage after the material's multiplies the alpha so far by it.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "engine/settings/game_options.h"
#include "mission/records/agent.h"
#include "mission/records/agent_pool.h"
#include "mission/records/mission.h"
#include "render/view/scene_view.h"
#include "../drawing_path.h"
#include "widgets/windows/window_manager.h"

namespace hm::test::fading_bodies {

namespace gpu = platform::gpu;

// What one frame drew with a colour whose alpha a fade took down, and what
// the fading bodies' alphas were.
struct fade_seen {
  int fading_frames = 0;   // frames with a body between 5 % and 95 % faded
  int matched_frames = 0;  // of them, frames with a draw at a fading body's alpha
  std::set<int> bodies_drawn_fading;
  std::set<int> bodies_fading;
};

template <bool Shaders>
class FadingBodies : public drawing_path_play {
 protected:
  static void SetUpTestSuite() { start_on_drawing_path(Shaders); }

  // The alpha a draw was made with when it was made as a fading mesh is:
  // blended by its alpha, and (without shaders) a stage multiplying the alpha
  // by the texture factor; -1 for any other draw.
  static float faded_alpha_of_draw(const gpu::device& d) {
    using rs = gpu::render_state;
    using ts = gpu::texture_stage_state;
    if (d.get_render_state(rs::alpha_blend_enable) != 1 ||
        d.get_render_state(rs::src_blend) != gpu::state_value(gpu::blend::src_alpha) ||
        d.get_render_state(rs::dest_blend) != gpu::state_value(gpu::blend::inv_src_alpha))
      return -1.0f;
    if (Shaders) {
      const std::vector<float>& c = log->parameter_values["vMaterialColor"];
      return c.size() == 4 && c[3] < 1.0f ? c[3] : -1.0f;
    }
    for (std::uint32_t stage = 0; stage < 3; ++stage) {
      if (d.get_texture_stage_state(stage, ts::alpha_op) == gpu::state_value(gpu::texture_op::modulate) &&
          d.get_texture_stage_state(stage, ts::alpha_arg1) == gpu::state_value(gpu::texture_arg::factor) &&
          d.get_texture_stage_state(stage, ts::alpha_arg2) == gpu::state_value(gpu::texture_arg::current))
        return static_cast<float>(d.get_render_state(rs::texture_factor) >> 24);
    }
    return -1.0f;
  }

  // The alpha the draw of a body faded to `a` must carry.
  static float expected_alpha(float a) { return Shaders ? a : std::min(255.0f, std::floor(a * 256.0f)); }

  static fade_seen play() {
    fade_seen seen;
    std::vector<float> drawn;
    log->at_draw = [&drawn](const gpu::device& d) {
      const float a = faded_alpha_of_draw(d);
      if (a >= 0.0f) drawn.push_back(a);
    };
    const auto watch = [&] {
      const mission* m = current_mission;
      std::vector<std::pair<int, float>> fading;
      if (m != nullptr && g_window_manager.top_id() == window_id::mission_screen) {
        for_each_live_agent(m->agents, [&](const agent& a) {
          if (a.presence == agent_presence_fading && a.agent_entity != nullptr) fading.push_back({a.index, a.fade_alpha});
        });
      }
      bool any = false, matched = false;
      for (const auto& [index, a] : fading) {
        const bool counts = a > 0.05f && a < 0.95f;
        any |= counts;
        if (counts) seen.bodies_fading.insert(index);
        for (float d : drawn) {
          if (d == expected_alpha(a)) {
            matched |= counts;
            seen.bodies_drawn_fading.insert(index);
          }
        }
      }
      seen.fading_frames += any ? 1 : 0;
      seen.matched_frames += any && matched ? 1 : 0;
      drawn.clear();
    };
    EXPECT_TRUE(replay("corpses_and_ragdolls_none.txt", watch, [] {
      g_game_options.set_corpses_level(3);
      g_game_options.set_ragdolls_level(3);
    }));
    log->at_draw = nullptr;
    return seen;
  }
};

// Every body fades, and in most frames of a fade a draw carries a fading
// body's alpha (a body the view turned away from is not drawn).
inline void expect_bodies_drawn_fading(const fade_seen& seen) {
  ASSERT_GE(seen.bodies_fading.size(), 5u) << "the five looters fade";
  EXPECT_GT(seen.fading_frames, 0);
  EXPECT_GT(seen.matched_frames, seen.fading_frames / 2) << "of " << seen.fading_frames << " frames";
  EXPECT_FALSE(seen.bodies_drawn_fading.empty());
}

}  // namespace hm::test::fading_bodies
