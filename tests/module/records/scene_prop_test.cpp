// Scene-prop kinds: bounds from the mesh and body, "0" and "none" for no mesh,
// triggers on the mission clock, the lookups by id and the flora lookup.
#include <gtest/gtest.h>

#include "engine/core/timer.h"
#include "module/data/data_files.h"
#include "module/records/scene_prop.h"
#include "module/support/module_test_support.h"

namespace hm {
namespace {

using test::fatal_message;
using test::memory_reader;

// Fixture for the scene-prop tests. SetUp registers the shared test resources first, because the
// loader looks up meshes and bodies by name. It then sets the mission clock to 7000, and the
// barrel's trigger run timer is expected to start at that value.
class SceneProps : public ::testing::Test {
 protected:
  void SetUp() override {
    test::register_test_resources();
    reset_clocks();
    set_clock_ticks(clock_mission, 7000);
  }
  void TearDown() override {
    // g_scene_prop_kinds is global, so it is cleared here; otherwise the next test would still see
    // the four kinds loaded here.
    g_scene_prop_kinds.clear();
    reset_clocks();
  }
};

TEST_F(SceneProps, MeshAndBodyGrowTheBoxAndMissingOnesLeaveItEmpty) {
  // spr_empty uses "0" for its mesh and spr_none uses "none", and both must load with no mesh and
  // no body. spr_barrel names barrel_a and bo_barrel, both adopted by register_test_resources, and
  // carries two triggers. spr_chest has a mesh but no body.
  memory_reader reader(
      "scene_propsfile version 1\n4\n"
      "spr_empty 0 0 0 0 0\n"
      "spr_none 1 0 none 0 0\n"
      "spr_barrel 2 50 barrel_a bo_barrel 2 -42.0 0 1.5 1 2133 2 1 2\n"
      "spr_chest 3 0 chest_a 0 0\n");
  load_scene_props(g_scene_prop_kinds, reader);
  ASSERT_EQ(g_scene_prop_kinds.size(), 4u);
  for (int i : {0, 1}) {
    const scene_prop& p = g_scene_prop_kinds[static_cast<std::size_t>(i)];
    EXPECT_EQ(p.prop_mesh, nullptr) << i;
    EXPECT_EQ(p.collision_body, nullptr) << i;
    // 10000 and -10000 are the box left empty, with min above max, because no mesh added a point
    // to it.
    EXPECT_EQ(p.box_min.x, 10000.0f) << i;
    EXPECT_EQ(p.box_max.z, -10000.0f) << i;
  }
  const scene_prop& barrel = g_scene_prop_kinds[2];
  EXPECT_EQ(barrel.hit_points, 50);
  ASSERT_NE(barrel.prop_mesh, nullptr);
  ASSERT_NE(barrel.collision_body, nullptr);
  // barrel_a's box is set in register_test_resources to run from -0.35 to 0.35 in x and y and from
  // 0 to 1 in z, and the prop box takes those bounds.
  EXPECT_FLOAT_EQ(barrel.box_min.x, -0.35f);
  EXPECT_FLOAT_EQ(barrel.box_max.z, 1.0f);
  ASSERT_EQ(barrel.triggers.count(), 2);
  EXPECT_EQ(barrel.triggers.clock_id, clock_mission);
  EXPECT_EQ(barrel.triggers.triggers[1].run_timer.start_ticks, 7000);
  EXPECT_EQ(barrel.triggers.triggers[1].block.name, "Mission object spr_barrel trigger no: 1");

  EXPECT_EQ(find_scene_prop_kind("spr_chest"), 3);
  EXPECT_EQ(find_scene_prop_kind("spr_missing"), -1);
  // The lookup is exact and case-sensitive: an unknown id or one in other letter case gives -1.
  EXPECT_EQ(find_scene_prop_kind("SPR_CHEST"), -1);
}

TEST_F(SceneProps, AMissingMeshIsFatal) {
  memory_reader reader("scene_propsfile version 1\n1\nspr_x 0 0 no_such_mesh 0 0\n");
  EXPECT_EQ(fatal_message([&] { load_scene_props(g_scene_prop_kinds, reader); }),
            "get_object failed for: no_such_mesh (test.txt, line 3)");
}

TEST_F(SceneProps, FloraLookupGivesTheFirstKindForAnUnknownName) {
  // The global flora kinds are swapped out and swapped back at the end. Unlike the scene-prop
  // lookup, an unknown name gives 0, the first kind, not -1.
  std::vector<flora_kind> saved;
  saved.swap(g_flora_kinds);
  g_flora_kinds.resize(3);
  g_flora_kinds[1].name = "bush";
  g_flora_kinds[2].name = "tree";
  EXPECT_EQ(find_flora_kind("tree"), 2);
  EXPECT_EQ(find_flora_kind("rock"), 0);
  g_flora_kinds.swap(saved);
}

}  // namespace
}  // namespace hm
