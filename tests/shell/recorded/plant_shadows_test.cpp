// A walk of data/inputs/ replayed by the running game in this process: the
// village lane walked with the plant shadows the options start with (full),
// the video options' "Plant shadows" set to None from the in-game menu, and
// the lane walked again. With full plant shadows and pixel shaders the
// placed trees and plants keep their own colours; with none, each is lit as
// it is placed by the scene's sun and ambient light.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/resource/mesh.h"
#include "engine/settings/game_options.h"
#include "mission/records/mission.h"
#include "render/scene/scene_world.h"
#include "render/terrain/terrain_generator.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class RecordedPlantShadows : public test::recorded_outcome {};

// One placed tree or plant as the lane's set-up left it: the colours of its
// vertices in the merged flora meshes, in the order of its mesh references.
struct placed_look {
  bool lit = false;
  std::vector<std::uint32_t> colours;
};

struct lane_look {
  std::int32_t plant_shadows = -1;
  bool pixel_shaders = false;
  vec3 ambient, sun, light;
  std::vector<placed_look> items;  // lists 0 and 1, in order
};

template <typename F>
void for_each_placed_vertex(const terrain_generator& gen, const placed_item& item, F&& f) {
  for (std::int32_t k = 0; k < item.mesh_count && k < 4; ++k) {
    const std::int32_t target = item.mesh_refs[k * 3];
    if (target < 0 || target >= static_cast<std::int32_t>(gen.flora_meshes.size())) continue;
    const mesh& m = *gen.flora_meshes[static_cast<std::size_t>(target)];
    const std::vector<mesh_vertex>& v = m.get_vertices();
    const std::int32_t first = item.mesh_refs[k * 3 + 1];
    const std::int32_t end = std::min(first + item.mesh_refs[k * 3 + 2], static_cast<std::int32_t>(v.size()));
    for (std::int32_t i = std::max(first, 0); i < end; ++i) f(m, v[static_cast<std::size_t>(i)]);
  }
}

lane_look look_at_the_lane() {
  const terrain_generator& gen = g_terrain_generator;
  lane_look look;
  look.plant_shadows = gen.plant_shadows;
  look.pixel_shaders = gen.pixel_shaders;
  look.ambient = gen.ambient_colour;
  look.sun = gen.sun_colour;
  look.light = gen.light_direction;
  for (int list : {0, 1}) {
    for (const placed_item& item : gen.placed_items[static_cast<std::size_t>(list)].items) {
      placed_look p;
      p.lit = item.lit;
      for_each_placed_vertex(gen, item, [&](const mesh&, const mesh_vertex& v) { p.colours.push_back(v.color); });
      look.items.push_back(std::move(p));
    }
  }
  return look;
}

// A vertex's own colour lit by a light of l: (ambient x 1.5 + l x sun) x
// its colour, channel by channel, within 0..1, packed into the colour word.
bool lit_as(std::uint32_t own, std::uint32_t got, const lane_look& look, float l) {
  const vec3 light = look.ambient * 1.5f + look.sun * l;
  color c = argb_to_color(own);
  c.r = std::min(1.0f, c.r * light.x);
  c.g = std::min(1.0f, c.g * light.y);
  c.b = std::min(1.0f, c.b * light.z);
  return color_to_argb(c) == got;
}

// village_plant_shadows.txt: the lane set up twice, from the village's menu.
// The scene's sun and ambient colours and its light come from the lane's
// own set-up; each vertex of a placed tree or plant, where it is lit, takes
// l = b, with b = 1 for what is not grass (the lane's trees and plants), and
// b x 0.1 for a low one (its box's middle below 1.5) the sun does not reach.
TEST_F(RecordedPlantShadows, PlantsSetToNoneAreLitByTheSunAsTheLaneIsPlaced) {
  std::vector<lane_look> walks;
  int last_top = -1;
  const bool played = replay("village_plant_shadows.txt", [&] {
    const int top = g_window_manager.top_id();
    // A lane set up anew comes over the village's menu.
    if (top == window_id::mission_screen && last_top == window_id::game_menu && current_mission != nullptr)
      walks.push_back(look_at_the_lane());
    last_top = top;
  });
  ASSERT_TRUE(played);
  ASSERT_EQ(walks.size(), 2u);
  const lane_look& full = walks[0];
  const lane_look& none = walks[1];
  EXPECT_EQ(full.plant_shadows, 2);
  EXPECT_EQ(none.plant_shadows, 0);
  EXPECT_EQ(g_game_options.plant_shadows, 0);
  ASSERT_TRUE(full.pixel_shaders) << "the full shadows leave the plants alone only with pixel shaders";
  ASSERT_EQ(full.items.size(), none.items.size()) << "the same lane both times";
  ASSERT_GE(full.items.size(), 3u) << "the lane has a tree and two plants";

  // Light for the lane's trees and plants (none is grass here): 1 where the
  // sun reaches them, 0.1 where a low one is shaded.
  int lit_in_full_sun = 0;
  int vertices_changed = 0;
  for (std::size_t i = 0; i < full.items.size(); ++i) {
    SCOPED_TRACE(i);
    const placed_look& before = full.items[i];
    const placed_look& after = none.items[i];
    EXPECT_FALSE(before.lit);
    ASSERT_EQ(before.colours.size(), after.colours.size());
    if (after.colours.empty()) continue;
    EXPECT_TRUE(after.lit);
    // An item's vertices share one light: either every one has the sun's
    // or every one the shade's.
    bool sun = true, shade = true;
    for (std::size_t v = 0; v < after.colours.size(); ++v) {
      sun = sun && lit_as(before.colours[v], after.colours[v], none, 1.0f);
      shade = shade && lit_as(before.colours[v], after.colours[v], none, 0.1f);
      if (after.colours[v] != before.colours[v]) ++vertices_changed;
    }
    EXPECT_TRUE(sun || shade) << "each vertex (ambient x 1.5 + l x sun) x its own colour";
    if (sun) ++lit_in_full_sun;
  }
  EXPECT_GE(lit_in_full_sun, 1) << "the morning sun reaches the lane's tree";
  EXPECT_GT(vertices_changed, 0);
}

}  // namespace
