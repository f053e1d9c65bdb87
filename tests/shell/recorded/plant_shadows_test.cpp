// A walk of data/inputs/ replayed by the running game in this process: the
// village lane walked with the plant shadows the options start with (full),
// the video options' "Plant shadows" set to None from the in-game menu, and
// the lane walked again; and the same walk with "Plant shadows" set to
// Quick. With full plant shadows and pixel shaders the placed trees and
// plants keep their own colours; with none, each is lit as it is placed by
// the scene's sun and ambient light; with quick, each vertex is lit after the
// lane's first shadow pass, by the sun where the sun's shadow map says it
// reaches the vertex, and never by the shade of the occlusion test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/math.h"
#include "engine/resource/mesh.h"
#include "engine/settings/game_options.h"
#include "engine/settings/ruv_config.h"
#include "mission/records/mission.h"
#include "platform/gpu/resources.h"
#include "render/scene/scene_world.h"
#include "render/shadow/render_pass_state.h"
#include "render/terrain/terrain_generator.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {


// What the sun's shadow map held for the lane when its plants were lit:
// the read-back copy of the map and the projection that places a point on it.
struct map_look {
  bool present = false;
  std::int32_t width = 0, height = 0;
  platform::gpu::format format{};
  std::vector<std::uint8_t> bytes;
  shadow_projection projection;
};

map_look look_at_the_map() {
  map_look look;
  const render_pass_state& passes = g_render_pass_state;
  look.projection = passes.projection;
  if (!passes.readback_surface) return look;
  look.present = true;
  look.width = passes.readback_surface->width;
  look.height = passes.readback_surface->height;
  look.format = passes.readback_surface->format;
  look.bytes = passes.readback_surface->bytes;
  return look;
}

// One placed tree or plant as the lane's set-up left it: the colours of its
// vertices in the merged flora meshes, in the order of its mesh references.
struct placed_look {
  bool lit = false;
  std::vector<std::uint32_t> colours;
  std::vector<vec3> places;  // each vertex's point, in the world
};

struct lane_look {
  std::int32_t plant_shadows = -1;
  bool pixel_shaders = false;
  vec3 ambient, sun, light;
  std::vector<placed_look> items;  // lists 0 and 1, in order
  map_look map;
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
  look.map = look_at_the_map();
  for (int list : {0, 1}) {
    for (const placed_item& item : gen.placed_items[static_cast<std::size_t>(list)].items) {
      placed_look p;
      p.lit = item.lit;
      for_each_placed_vertex(gen, item, [&](const mesh& m, const mesh_vertex& v) {
        p.colours.push_back(v.color);
        p.places.push_back(m.get_points()[static_cast<std::size_t>(v.point)].position);
      });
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

class RecordedPlantShadows : public test::recorded_outcome {
 protected:
  // Each walk starts from the plant shadows a fresh run's options hold, not
  // from what the walk before chose.
  void SetUp() override { g_game_options.plant_shadows = game_options{}.plant_shadows; }
  void TearDown() override { g_game_options.plant_shadows = game_options{}.plant_shadows; }

  // The recording played out, the lane looked at each time it is set up
  // anew over the village's menu: first with the full plant shadows the
  // options start with, then with the ones the walk chose.
  static void walk_the_lane_twice(const char* file, std::vector<lane_look>& walks) {
    int last_top = -1;
    const bool played = replay(file, [&] {
      const int top = g_window_manager.top_id();
      if (top == window_id::mission_screen && last_top == window_id::game_menu && current_mission != nullptr)
        walks.push_back(look_at_the_lane());
      last_top = top;
    });
    ASSERT_TRUE(played);
    ASSERT_EQ(walks.size(), 2u);
    EXPECT_EQ(walks[0].plant_shadows, 2);
    ASSERT_TRUE(walks[0].pixel_shaders) << "the full shadows leave the plants alone only with pixel shaders";
    ASSERT_EQ(walks[0].items.size(), walks[1].items.size()) << "the same lane both times";
    ASSERT_GE(walks[0].items.size(), 3u) << "the lane has a tree and two plants";
  }
};

// village_plant_shadows.txt: the lane set up twice, from the village's menu.
// The scene's sun and ambient colours and its light come from the lane's
// own set-up; each vertex of a placed tree or plant, where it is lit, takes
// l = b, with b = 1 for what is not grass (the lane's trees and plants), and
// b x 0.1 for a low one (its box's middle below 1.5) the sun does not reach.
TEST_F(RecordedPlantShadows, PlantsSetToNoneAreLitByTheSunAsTheLaneIsPlaced) {
  std::vector<lane_look> walks;
  ASSERT_NO_FATAL_FAILURE(walk_the_lane_twice("village_plant_shadows.txt", walks));
  const lane_look& full = walks[0];
  const lane_look& none = walks[1];
  EXPECT_EQ(none.plant_shadows, 0);
  EXPECT_EQ(g_game_options.plant_shadows, 0);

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

// The sun's test of one point: 1 where it reaches the point, 0 where the
// map holds something nearer the sun. The point is carried into the sun
// camera's frame (x, y, z) and placed on the map at
// ((x - x0) / (x1 - x0), (y - y0) / (y1 - y0)) with the depth
// (-z - z0) / (z1 - z0); off the map it is lit; on it, the texel
// (width x u, (1 - v) x height), truncated, holds the depth of what the sun
// sees first, and the point is shaded when its own depth less 0.001 lies
// beyond that.
float sun_reaches(const map_look& map, const vec3& point) {
  const shadow_projection& p = map.projection;
  const vec3 local = p.view.transform_point_to_local(point);
  const float u = (local.x - p.x0) / (p.x1 - p.x0);
  const float v = (local.y - p.y0) / (p.y1 - p.y0);
  const float depth = (-local.z - p.z0) / (p.z1 - p.z0);
  if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f)) return 1.0f;
  const auto texel = [](float t, std::int32_t size) { return std::min(static_cast<std::int32_t>(t * size), size - 1); };
  const std::size_t at =
      (static_cast<std::size_t>(texel(1.0f - v, map.height)) * static_cast<std::size_t>(map.width) +
       static_cast<std::size_t>(texel(u, map.width))) * 4;
  float nearest = 0.0f;
  std::memcpy(&nearest, map.bytes.data() + at, 4);
  return depth - 0.001f > nearest ? 0.0f : 1.0f;
}

// village_plant_shadows_quick.txt: the same walks with "Plant shadows" set
// to Quick. This device reads its depth back (pixel shaders, no hardware
// shadows), so Quick stays: the map is copied at the map's own size, as 32
// bit floats. The trees and plants are not tested against the scene (no
// 0.1 of shade): each vertex takes l = 1 x the sun's test of its place on
// the map, (ambient x 1.5 + l x sun) x its own colour. The headless device
// draws nothing into a target, so its map holds depth 0 at every texel:
// every vertex under the map lies behind it and takes the ambient light
// alone, 0.2 x 1.5 = 0.3 of its own colour.
TEST_F(RecordedPlantShadows, PlantsSetToQuickAreLitVertexByVertexFromTheSunsShadowMap) {
  std::vector<lane_look> walks;
  ASSERT_NO_FATAL_FAILURE(walk_the_lane_twice("village_plant_shadows_quick.txt", walks));
  const lane_look& full = walks[0];
  const lane_look& quick = walks[1];
  EXPECT_EQ(quick.plant_shadows, 1);
  EXPECT_EQ(g_game_options.plant_shadows, 1) << "the read-back never failed";

  const map_look& map = quick.map;
  ASSERT_TRUE(map.present) << "quick plant shadows copy the sun's map";
  EXPECT_EQ(map.width, g_render_pass_state.shadow_width);
  EXPECT_EQ(map.height, g_render_pass_state.shadow_height);
  ASSERT_EQ(g_ruv_config.active_shadowmap_quality, 1);
  EXPECT_EQ(map.width, 2048) << "shadow quality 1 gives a map of 2048 x 2048";
  EXPECT_EQ(map.height, 2048);
  EXPECT_EQ(map.format, platform::gpu::format::r32f);
  ASSERT_EQ(map.bytes.size(), static_cast<std::size_t>(map.width) * static_cast<std::size_t>(map.height) * 4u);
  EXPECT_TRUE(std::all_of(map.bytes.begin(), map.bytes.end(), [](std::uint8_t b) { return b == 0; }))
      << "the headless device drew nothing into the map";

  int shaded = 0, in_sun = 0;
  for (std::size_t i = 0; i < full.items.size(); ++i) {
    SCOPED_TRACE(i);
    const placed_look& before = full.items[i];
    const placed_look& after = quick.items[i];
    EXPECT_FALSE(before.lit);
    ASSERT_EQ(before.colours.size(), after.colours.size());
    if (after.colours.empty()) continue;
    EXPECT_TRUE(after.lit) << "lit by the lane's first shadow pass";
    ASSERT_EQ(after.places.size(), after.colours.size());
    for (std::size_t v = 0; v < after.colours.size(); ++v) {
      const float l = sun_reaches(map, after.places[v]);
      EXPECT_TRUE(lit_as(before.colours[v], after.colours[v], quick, l))
          << "vertex " << v << ": l = " << l << ", never the occlusion test's 0.1";
      (l == 0.0f ? shaded : in_sun) += 1;
    }
  }
  EXPECT_GT(shaded, 0);
  EXPECT_EQ(in_sun, 0) << "the whole lane lies under the sun's map";
  // The ambient light alone, worked by hand.
  EXPECT_FLOAT_EQ(quick.ambient.x * 1.5f, 0.3f);
}

}  // namespace
