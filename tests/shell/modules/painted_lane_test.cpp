// A module of the tests' own (tests/modules/painted_lane/) played by the
// running game: the sample with its village lane's scene-object file made
// from a list that paints a path up the lane (0.6 of the ground kind "path"
// over every terrain vertex from (36, 30) to (40, 44)). The file carries the
// paint; the walk through the village reads it and lays it over the lane's
// generated ground.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>

#include "engine/resource/mesh.h"
#include "mission/records/mission.h"
#include "render/terrain/terrain_generator.h"
#include "shell/support/village_visit.h"

using namespace hm;

namespace {

class PaintedLaneModule : public test::village_visit {
 protected:
  static void SetUpTestSuite() {
    start_game(nullptr, [](const test::temp_home& home) {
      std::filesystem::copy_file(HOOFMARCH_BINARY_DIR "/tests/modules/painted_lane/SceneObj/scn_village_lane.sco",
                                 home.data() / "Modules" / "Sample" / "SceneObj" / "scn_village_lane.sco",
                                 std::filesystem::copy_options::overwrite_existing);
    });
  }
};

// "path" is the eleventh ground kind of Data/ground_specs.txt (index 10):
// the paint's layer 10, laid on the generator's layer 4 + 10 = 14. Its weight
// is stored as the byte 0.6 x 255 = 153 and read back as 153 x 0.003921569.
// The paint's other ten ground layers carry no values, so layers 4 to 13 weigh
// 0 everywhere; its elevation and levelling layers carry none either, so the
// heights stay as generated and no vertex takes a colour.
TEST_F(PaintedLaneModule, ThePathPaintedInTheLanesFileLiesOnItsGroundWhereItWasPainted) {
  new_game();
  mission* m = enter_from_the_village("Walk through the village");
  ASSERT_NE(m, nullptr);
  frame();
  const terrain_generator& gen = g_terrain_generator;
  constexpr int path_kind = 10;
  constexpr int path_layer = 4 + path_kind;
  ASSERT_GT(gen.module_data.ground_kinds.size(), static_cast<std::size_t>(path_kind));
  ASSERT_TRUE(gen.module_data.ground_kinds[path_kind].name.equals_cstr("path"));
  const float painted = 153.0f * 0.003921569f;

  // The lane's terrain: 40 x 40 cells of 2 metres from the origin, so the
  // path covers the vertices 18 to 20 along x and 15 to 22 along y: 24.
  ASSERT_EQ(gen.cell_size, 2.0f);
  ASSERT_EQ(gen.cells_x, 40);
  ASSERT_EQ(gen.cells_y, 40);
  int inside = 0;
  for (std::int32_t x = 0; x <= gen.cells_x; ++x) {
    for (std::int32_t y = 0; y <= gen.cells_y; ++y) {
      const terrain_vertex& v = gen.vertex(x, y);
      const bool in_path = x >= 18 && x <= 20 && y >= 15 && y <= 22;
      inside += in_path ? 1 : 0;
      ASSERT_FLOAT_EQ(v.layer_weights[path_layer], in_path ? painted : 0.0f) << x << ", " << y;
      for (int other = 4; other < path_layer; ++other) ASSERT_EQ(v.layer_weights[other], 0.0f) << other;
      ASSERT_EQ(v.paint_offset, 0.0f);
      ASSERT_EQ(v.position.z, v.base_height);
      ASSERT_EQ(v.paint_colour, 0xFFFFFFFFu);
    }
  }
  EXPECT_EQ(inside, 24);

  // The layer draws with the path's own ground material.
  const terrain_layer& layer = gen.layers[path_layer];
  EXPECT_EQ(layer.ground_kind, path_kind);
  EXPECT_EQ(layer.ground_material, gen.module_data.ground_kinds[path_kind].ground_material);

  // Drawn: the layer's meshes hold the path's vertices, each at the height
  // of its vertex, with the alpha 153 (0.6 of 255), and the unpainted
  // corners of the path's edge triangles, whose alpha is 0.
  int path_vertices = 0;
  int edge_vertices = 0;
  for (std::int32_t block = 0; block < terrain_max_blocks * terrain_max_blocks; ++block) {
    const auto at = static_cast<std::size_t>(block * terrain_mesh_layers + path_layer);
    if (at >= gen.layer_meshes.size() || !gen.layer_meshes[at]) continue;
    const mesh& drawn = *gen.layer_meshes[at];
    for (const mesh_vertex& v : drawn.get_vertices()) {
      const vec3& p = drawn.get_points()[static_cast<std::size_t>(v.point)].position;
      const auto x = static_cast<std::int32_t>(std::lround(p.x / 2.0f));
      const auto y = static_cast<std::int32_t>(std::lround(p.y / 2.0f));
      const bool in_path = x >= 18 && x <= 20 && y >= 15 && y <= 22;
      EXPECT_EQ(v.color >> 24, in_path ? 153u : 0u) << x << ", " << y;
      EXPECT_FLOAT_EQ(p.z, gen.vertex(x, y).position.z);
      (in_path ? path_vertices : edge_vertices) += 1;
    }
  }
  EXPECT_EQ(path_vertices, 24);
  EXPECT_GT(edge_vertices, 0);
}

}  // namespace
