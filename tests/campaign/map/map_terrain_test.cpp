#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "campaign/map/map_scene.h"
#include "campaign/map/map_terrain.h"
#include "campaign/support/map_fixture.h"
#include "engine/core/random.h"
#include "module/base/module_settings.h"
#include "render/scene/light.h"
#include "render/scene/scene_world.h"
#include "render/view/scene_view.h"

namespace hm {
namespace {

using test::build_picture_map;

// The layers a map face is drawn in, over every block.
std::vector<int> layers_of(const map_terrain& t, int face) {
  std::vector<int> out;
  for (int layer = 0; layer < map_terrain_layers; ++layer) {
    for (const map_terrain_block& b : t.blocks) {
      const auto& faces = b.layers[static_cast<std::size_t>(layer)].faces;
      if (std::find(faces.begin(), faces.end(), face) != faces.end()) {
        out.push_back(layer);
        break;
      }
    }
  }
  return out;
}

map_terrain terrain_of(const world_map& m) {
  map_terrain_settings s;
  s.tree_counts = {3, 0, 1, 0};
  return build_map_terrain(m, s);
}

TEST(map_terrain, materials_by_kind) {
  EXPECT_STREQ(get_map_terrain_material_name(0), "map_ocean");
  EXPECT_STREQ(get_map_terrain_material_name(6), "default");
  EXPECT_STREQ(get_map_terrain_material_name(7), "map_bridge");
  EXPECT_STREQ(get_map_terrain_material_name(23), "map_reverse_foam");
  EXPECT_STREQ(get_map_terrain_material_name(11), "default");
  EXPECT_EQ(map_base_layer(11), 3);
  EXPECT_EQ(map_base_layer(14), 6);
  EXPECT_EQ(map_base_layer(15), 0);
  EXPECT_EQ(map_base_layer(18), 2);
}

TEST(map_terrain, coast_distance_from_where_sea_meets_land) {
  world_map m;
  build_picture_map("~~...\n", m);
  const map_terrain t = terrain_of(m);
  // Vertices at x = 0, 1, 2, 3, 4, 5 (bottom row first): the coast at x = 2.
  const float expected[] = {2.0f, 1.0f, 0.0f, 1.0f, 2.0f, 3.0f};
  for (int i = 0; i <= 5; ++i) EXPECT_FLOAT_EQ(t.coast_distance[static_cast<std::size_t>(i)], expected[i]) << i;
}

TEST(map_terrain, the_layers_a_face_is_drawn_in) {
  world_map m;
  build_picture_map(
      "~~~...\n"
      "~~~.fr\n"
      "~~~..=\n",
      m);
  const int deep = m.find_face_at(0.5f, 1.5f);     // ocean, two from the coast
  const int coast = m.find_face_at(2.5f, 1.5f);    // ocean touching land
  const int forest = m.find_face_at(4.5f, 1.5f);   // plain forest (11)
  const int bridge = m.find_face_at(5.5f, 0.5f);
  const map_terrain t = terrain_of(m);
  EXPECT_EQ(layers_of(t, deep), (std::vector<int>{0}));
  EXPECT_EQ(layers_of(t, coast), (std::vector<int>{0, 11, 12}));
  // A forest face is drawn in its plain layer (3), the shore layer near the
  // coast... and in no water layer.
  const std::vector<int> forest_layers = layers_of(t, forest);
  EXPECT_NE(std::find(forest_layers.begin(), forest_layers.end(), 3), forest_layers.end());
  EXPECT_EQ(std::find(forest_layers.begin(), forest_layers.end(), 0), forest_layers.end());
  // A bridge only in the river layer; layer 7 is empty everywhere.
  EXPECT_EQ(layers_of(t, bridge), (std::vector<int>{8}));
  for (const map_terrain_block& b : t.blocks) EXPECT_TRUE(b.layers[7].triangles.empty());
}

TEST(map_terrain, kind_6_lies_in_layer_6) {
  world_map m;
  build_picture_map("..\n", m);
  m.faces[1].terrain = 6;
  const map_terrain t = terrain_of(m);
  const std::vector<int> layers = layers_of(t, 1);
  EXPECT_NE(std::find(layers.begin(), layers.end(), 6), layers.end());
}

TEST(map_terrain, one_tree_on_every_forest_face_from_its_set) {
  world_map m;
  build_picture_map("ff.\n.f.\n", m);
  m.faces[4].terrain = 10;  // a steppe forest
  random_seed(3);
  const map_terrain t = terrain_of(m);
  int plain = 0;
  int steppe = 0;
  for (const map_terrain_block& b : t.blocks) {
    for (const map_tree& tree : b.trees) {
      if (tree.set == 0) {
        ++plain;
        EXPECT_LT(tree.index, 3);
      } else {
        EXPECT_EQ(tree.set, 2);
        EXPECT_EQ(tree.index, 0);  // a set of one: its first tree
        ++steppe;
      }
      EXPECT_GE(tree.yaw, 0.0f);
      EXPECT_LT(tree.yaw, 6.2832f);
    }
  }
  EXPECT_EQ(plain, 2);
  EXPECT_EQ(steppe, 1);
}

TEST(map_terrain, tree_settings_are_held_to_64_and_written_back) {
  g_module_settings.set_defaults();
  g_module_settings.map_tree_types = 100;
  g_module_settings.map_desert_tree_types = -3;
  const std::array<int, 4> counts = clamp_map_tree_settings();
  EXPECT_EQ(counts[0], 64);
  EXPECT_EQ(g_module_settings.map_tree_types, 64);
  EXPECT_EQ(g_module_settings.map_desert_tree_types, 0);
  g_module_settings.set_defaults();
}

TEST(map_terrain, the_largest_coordinate_falls_in_the_last_block) {
  // 35 squares: the block size is (35 + 5) / 8 = 5, seven blocks exactly,
  // and the vertices at x = 35 lie on the last block's upper bound.
  world_map m;
  build_picture_map(std::string(35, '.') + "\n", m);
  const map_terrain t = terrain_of(m);
  EXPECT_EQ(t.blocks_x, 7);
  EXPECT_EQ(map_block_of(t, 35.0f, 0), 6);
  EXPECT_EQ(map_block_of(t, 0.0f, 0), 0);
  // Every face is drawn in some block.
  for (int f = 0; f < m.face_count(); ++f) EXPECT_FALSE(layers_of(t, f).empty()) << f;
}

TEST(map_terrain, a_face_of_four_vertices_is_drawn_whole) {
  world_map m;
  build_picture_map(".\n", m);
  ASSERT_EQ(m.face_count(), 1);
  ASSERT_EQ(m.faces[0].vertex_count, 4);
  const map_terrain t = terrain_of(m);
  // The plain layer (3) holds the cell as two triangles over its four
  // corners, sharing the first and third: (0, 1, 2) and (0, 2, 3).
  const map_layer_mesh* plain = nullptr;
  for (const map_terrain_block& b : t.blocks)
    if (!b.layers[3].triangles.empty()) plain = &b.layers[3];
  ASSERT_NE(plain, nullptr);
  ASSERT_EQ(plain->triangles.size(), 6u);
  EXPECT_EQ(plain->faces, (std::vector<std::int32_t>{0, 0}));
  std::vector<std::int32_t> corners;
  for (std::int32_t k : plain->triangles)
    corners.push_back(plain->vertices[static_cast<std::size_t>(k)].map_vertex);
  const auto& v = m.faces[0].vertices;
  EXPECT_EQ(corners, (std::vector<std::int32_t>{v[0], v[1], v[2], v[0], v[2], v[3]}));
}

// The ground's vertex colours: with pixel shaders (base) x min(1.3 l^2 + 0.1,
// 1), l = dot(up, sun), the surface's own colour, which the programs light;
// without them the same colour as the display shows it (each channel raised
// to 1 / 2.2) and unlit, whatever the scene's sun and ambient: the device
// lights it with them, as the programs do.
TEST(map_terrain, the_scene_builds_its_ground_for_the_devices_shaders) {
  world_map m;
  build_picture_map(".\n", m);
  const bool kept = g_scene_view.pixel_shaders;
  map_scene scene;
  scene.create(m);
  scene.scene->ambient_colour = color{0.2f, 0.3f, 0.1f, 1.0f};
  light sun;
  sun.colour = color{0.35f, 0.37f, 0.4f, 1.0f};
  scene.sun_light = &sun;
  auto first_plain_colour = [&](bool shaders) {
    g_scene_view.pixel_shaders = shaders;
    const map_terrain_settings s = scene.terrain_settings();
    EXPECT_EQ(s.pixel_shaders, shaders);
    const map_terrain t = build_map_terrain(m, s);
    for (const map_terrain_block& b : t.blocks)
      if (!b.layers[3].vertices.empty()) return b.layers[3].vertices[0].colour;
    ADD_FAILURE();
    return 0u;
  };
  const std::uint32_t lit = first_plain_colour(true);
  const std::uint32_t plain = first_plain_colour(false);
  g_scene_view.pixel_shaders = kept;
  scene.sun_light = nullptr;
  const float l = 900.0f / std::sqrt(700.0f * 700.0f + 200.0f * 200.0f + 900.0f * 900.0f);
  const float shaded = std::min(1.3f * l * l + 0.1f, 1.0f);
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    const int shift = 16 - 8 * c;
    const float base = static_cast<float>((lit >> shift) & 0xFF) / 255.0f / shaded;
    // The noise keeps the base near the surface's colour of about 0.9.
    EXPECT_GT(base, 0.3f);
    const float expected = std::pow(base * shaded, 1.0f / 2.2f);
    EXPECT_NEAR(static_cast<float>((plain >> shift) & 0xFF) / 255.0f, expected, 0.01f);
  }
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

std::int32_t vertex_at(const world_map& m, float x, float y) {
  for (std::size_t v = 0; v < m.vertices.size(); ++v)
    if (std::fabs(m.vertices[v].x - x) < 1e-4f && std::fabs(m.vertices[v].y - y) < 1e-4f)
      return static_cast<std::int32_t>(v);
  return -1;
}

std::int32_t a_face_holding(const world_map& m, std::int32_t v) {
  for (int f = 0; f < m.face_count(); ++f)
    for (int i = 0; i < m.faces[static_cast<std::size_t>(f)].vertex_count; ++i)
      if (m.faces[static_cast<std::size_t>(f)].vertices[i] == v) return f;
  return -1;
}

// On a grid of unit squares a vertex's ring is the four vertices one step
// along the grid lines (not the diagonals), each once, from whichever face
// the walk starts; a vertex on the map's border finds only the vertex across
// the one shared edge before the walk meets the border; a corner has none.
TEST(map_terrain, the_vertex_ring_walks_round_a_vertex_across_shared_edges) {
  world_map m;
  build_picture_map("~~~\n~~~\n~~~\n", m);
  auto ring_at = [&](float x, float y, std::int32_t face) {
    std::vector<std::pair<float, float>> out;
    for (std::int32_t r : map_vertex_ring(m, vertex_at(m, x, y), face))
      out.emplace_back(m.vertices[static_cast<std::size_t>(r)].x, m.vertices[static_cast<std::size_t>(r)].y);
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::int32_t centre = vertex_at(m, 1.0f, 1.0f);
  ASSERT_GE(centre, 0);
  const std::vector<std::pair<float, float>> four{{0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 2.0f}, {2.0f, 1.0f}};
  for (int f = 0; f < m.face_count(); ++f) {
    const map_face& face = m.faces[static_cast<std::size_t>(f)];
    if (std::find(face.vertices, face.vertices + face.vertex_count, centre) == face.vertices + face.vertex_count)
      continue;
    EXPECT_EQ(ring_at(1.0f, 1.0f, f), four) << "from face " << f;
  }
  const std::vector<std::pair<float, float>> inward{{1.0f, 1.0f}};
  EXPECT_EQ(ring_at(1.0f, 0.0f, a_face_holding(m, vertex_at(m, 1.0f, 0.0f))), inward);
  EXPECT_TRUE(ring_at(0.0f, 0.0f, a_face_holding(m, vertex_at(m, 0.0f, 0.0f))).empty());
  EXPECT_TRUE(map_vertex_ring(m, centre, -1).empty());
}

// Land along the bottom row, sea above: the coast runs along y = 1. The
// reverse foam's coast vertex (1, 1) stands a quarter of the way towards the
// mean of its ring's sea vertices off the coast: only (1, 2) (its other ring
// vertices are the coast's (0, 1) and (2, 1) and the land's (1, 0)), so at
// (1, 1.25). The foam keeps it at (1, 1); a sea vertex is not moved, nor a
// coast vertex on the border whose walk meets no sea vertex.
TEST(map_terrain, the_reverse_foam_stands_off_the_coast_towards_the_sea) {
  world_map m;
  build_picture_map("~~~\n~~~\n...\n", m);
  const map_terrain t = terrain_of(m);
  auto position_in = [&](int layer, float x, float y) {
    const std::int32_t v = vertex_at(m, x, y);
    for (const map_terrain_block& b : t.blocks)
      for (const map_layer_vertex& lv : b.layers[static_cast<std::size_t>(layer)].vertices)
        if (lv.map_vertex == v) return lv.position + b.centre;
    ADD_FAILURE() << "(" << x << ", " << y << ") not in layer " << layer;
    return vec3(-99.0f, -99.0f, -99.0f);
  };
  const vec3 foam = position_in(11, 1.0f, 1.0f);
  const vec3 back = position_in(12, 1.0f, 1.0f);
  EXPECT_NEAR(foam.x, 1.0f, 1e-5f);
  EXPECT_NEAR(foam.y, 1.0f, 1e-5f);
  EXPECT_NEAR(back.x, 1.0f, 1e-5f);
  EXPECT_NEAR(back.y, 1.25f, 1e-5f);
  EXPECT_NEAR(back.z, foam.z, 1e-5f);
  const vec3 sea_foam = position_in(11, 1.0f, 2.0f);
  const vec3 sea_back = position_in(12, 1.0f, 2.0f);
  EXPECT_NEAR(sea_back.y, sea_foam.y, 1e-5f);
  const vec3 border = position_in(12, 0.0f, 1.0f);
  EXPECT_NEAR(border.x, 0.0f, 1e-5f);
  EXPECT_NEAR(border.y, 1.0f, 1e-5f);
}

}  // namespace
}  // namespace hm
