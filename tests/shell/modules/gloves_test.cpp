// A module of the tests' own (tests/modules/gloves/) played by the running
// game: the sample with a pair of leather gloves added to its items (after
// every item it has, so no item moves) and the gloves' meshes in a resource
// file of their own: a glove for each hand, skinned to the hand's bone, and a
// cuff for each ("gloves_Lx", "gloves_Rx") without weights. The player wears
// the gloves into the first menu's battle, where a man's gloves hang on his
// hands and, with the device skinning, each cuff is merged into a body group
// bound whole to its wrist.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/resource/lod_mesh_group.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource_file.h"
#include "engine/resource/resource_manager.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "mission/setup/agent_meshes.h"
#include "module/records/item_kind.h"
#include "module/troops/troop.h"
#include "render/entity/entity.h"
#include "render/entity/skeleton_instance.h"
#include "render/view/scene_view.h"
#include "script/host/script_host.h"
#include "shell/support/started_game.h"

using namespace hm;

namespace {

namespace fs = std::filesystem;

class GlovesModule : public test::started_game {
 protected:
  static void SetUpTestSuite() {
    start_game("gloves", [](const test::temp_home& h) {
      // The gloves' meshes as the game reads a module's resources: a binary
      // file in its Resource folder, named in module.ini after the sample's.
      // Converted as the build converts the sample's: after the files whose
      // materials its meshes name.
      const fs::path module = h.data() / "Modules" / "Sample";
      const fs::path source = fs::path(HOOFMARCH_SOURCE_DIR) / "data";
      const fs::path scratch = h.data().parent_path() / "converted";
      fs::create_directories(scratch);
      resource_manager converter;
      for (const fs::path& before : {source / "CommonRes" / "core_shaders.trf", source / "CommonRes" / "core_textures.trf",
                                     source / "CommonRes" / "core_materials.trf",
                                     source / "Modules" / "Sample" / "Resource" / "sample_materials.trf"}) {
        ASSERT_EQ(convert_resource_file(converter, before.string(), (scratch / before.filename()).string()), 0);
      }
      ASSERT_EQ(convert_resource_file(converter, (module / "gloves.trf").string(),
                                      (module / "Resource" / "gloves.brf").string()),
                0);
      std::ofstream ini(module / "module.ini", std::ios::app);
      ini << "\nload_mod_resource = gloves\n";
    });
  }
};

const mesh* skinned_named(const skeleton_instance& skel, const char* name) {
  for (const auto& m : skel.skinned_meshes)
    if (m && m->name.equals_cstr(name)) return m.get();
  return nullptr;
}

// The cuff's four points (the module's gloves.trf) at the left or right wrist.
std::vector<vec3> cuff_points(float x0, float x1) {
  return {vec3(x0, -0.05f, 0.93f), vec3(x1, -0.05f, 0.93f), vec3(x1, -0.05f, 0.99f), vec3(x0, -0.05f, 0.99f)};
}

TEST_F(GlovesModule, ThePlayersGlovesGoOnHisHandsAndTheirCuffsOnHisWrists) {
  new_game();
  const int gloves = find_item_kind(ruv_string("itm_leather_gloves"));
  ASSERT_GE(gloves, 0) << "the module's items hold the gloves";
  EXPECT_EQ(gloves, find_item_kind(ruv_string("itm_lance")) + 1) << "after every item of the sample";
  troop* player = g_game->find_troop(current_script_host().campaign->player_troop());
  ASSERT_NE(player, nullptr);
  player->equipment[static_cast<std::size_t>(equipment_slot::hand)] = item{};
  player->equipment[static_cast<std::size_t>(equipment_slot::hand)].kind = gloves;

  const agent* man = nullptr;
  ASSERT_NO_FATAL_FAILURE(players_man_in_the_first_menus_battle(man));
  ASSERT_EQ(man->equipment[static_cast<std::size_t>(equipment_slot::hand)].kind, gloves);
  ASSERT_TRUE(man->agent_entity && man->agent_entity->animated_skeleton);
  const skeleton_instance& skel = *man->agent_entity->animated_skeleton;
  ASSERT_TRUE(g_scene_view.pixel_shaders) << "the device skins the body: the cuffs join a body group";

  // The gloves in place of the skin's hands, each following its hand.
  const mesh* left = skinned_named(skel, "gloves_L");
  const mesh* right = skinned_named(skel, "gloves_R");
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(left->get_points().size(), 8u);
  EXPECT_EQ(skinned_named(skel, "hand_l"), nullptr);

  // The cuffs: one body group drawn with the skinned body, level 0 holding a
  // mesh for each cuff in the order the hands are dressed (left, right), its
  // points where the cuff's are and each bound wholly to its wrist.
  const lod_mesh_group* cuffs = nullptr;
  for (const lod_mesh_group* g : skel.skinned_lod_groups)
    if (g && g->lod_count > 0 && g->lods[0].size() == 2 && g->lods[0][0]->get_points().size() == 4) cuffs = g;
  ASSERT_NE(cuffs, nullptr) << "no body group holds the two cuffs";
  EXPECT_EQ(cuffs->lod_count, 1);
  const struct {
    int wrist;
    std::vector<vec3> points;
  } want[] = {{agent_bone_left_wrist, cuff_points(-0.26f, -0.16f)}, {agent_bone_right_wrist, cuff_points(0.16f, 0.26f)}};
  for (int side = 0; side < 2; ++side) {
    SCOPED_TRACE(side);
    const mesh& cuff = *cuffs->lods[0][static_cast<std::size_t>(side)];
    const std::vector<mesh_point>& p = cuff.get_points();
    ASSERT_EQ(p.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(p[i].position.x, want[side].points[i].x, 1e-5f);
      EXPECT_NEAR(p[i].position.y, want[side].points[i].y, 1e-5f);
      EXPECT_NEAR(p[i].position.z, want[side].points[i].z, 1e-5f);
    }
    EXPECT_EQ(cuff.get_faces().size(), 2u);
    // Every vertex of the cuff wholly on its wrist.
    const std::vector<vertex_skinning>& bound = cuff.get_vertex_skinning();
    ASSERT_EQ(bound.size(), cuff.get_vertices().size());
    ASSERT_EQ(bound.size(), 4u);
    for (const vertex_skinning& v : bound) {
      EXPECT_EQ(v.bone[0], want[side].wrist);
      EXPECT_FLOAT_EQ(v.weight[0], 1.0f);
      EXPECT_FLOAT_EQ(v.weight[1] + v.weight[2] + v.weight[3], 0.0f);
    }
  }
}

}  // namespace
