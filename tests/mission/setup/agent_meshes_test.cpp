// A man dressed on the sample's skeleton: what he wears decides which meshes
// hang where, and the armour of the worn pieces adds up.
#include <gtest/gtest.h>

#include "engine/core/log.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../../engine/support/mesh_test_support.h"
#include "../support/sample_game.h"
#include "engine/core/timer.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"
#include "mission/agent/agent_queries.h"
#include "mission/agent/item_visibility.h"
#include "mission/control/wielding.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "render/entity/entity.h"
#include "mission/setup/agent_meshes.h"
#include "mission/setup/agent_visuals.h"
#include "engine/resource/resource_device.h"
#include "module/loading/game.h"
#include "mission/weapons/weapon_hit.h"
#include "engine/resource/skeleton.h"
#include "module/data/skeleton_bodies.h"
#include "module/media/skin.h"
#include "module/records/item_kind.h"
#include "module/troops/troop.h"
#include "render/entity/skeleton_instance.h"
#include "support/resources.h"
#include "mission/support/slot_meshes.h"

namespace hm {
namespace {

// The sample is loaded first: ids are looked up in its item table.
int item_index(const char* id) {
  test::the_sample();
  for (std::size_t i = 0; i < g_item_kinds.size(); ++i) {
    if (g_item_kinds[i].id.equals_cstr(id)) return static_cast<int>(i);
  }
  return -1;
}

// A copy of a sample item kind with extra flags, at the end of the table for
// the test's length.
class extra_kind {
 public:
  extra_kind(const char* id, std::uint32_t flags) {
    item_kind k = g_item_kinds[static_cast<std::size_t>(item_index(id))];
    k.flags |= flags;
    g_item_kinds.push_back(k);
    index = static_cast<int>(g_item_kinds.size()) - 1;
  }
  ~extra_kind() { g_item_kinds.pop_back(); }
  int index = -1;
};

// What the whole body deforms: the skin's own meshes and the full-detail
// meshes of the worn pieces' groups.
std::vector<std::string> skinned_names(const skeleton_instance& s) {
  std::vector<std::string> out;
  for (const auto& m : s.skinned_meshes) out.emplace_back(m->name.c_str());
  for (const lod_mesh_group* g : s.skinned_lod_groups)
    for (const mesh* m : g->lods[0]) out.emplace_back(m->name.c_str());
  return out;
}

std::vector<std::string> names_on_bone(const skeleton_instance& s, int bone) {
  std::vector<std::string> out;
  for (const auto& m : s.attachment(bone).meshes) out.emplace_back(m->name.c_str());
  for (const auto& g : s.attachment(bone).lod_groups)
    for (const mesh* m : g->lods[0]) out.emplace_back(m->name.c_str());
  return out;
}

bool has(const std::vector<std::string>& names, const char* name) {
  for (const std::string& n : names)
    if (n == name) return true;
  return false;
}

// A face built as the game builds an agent's: with the device's pixel-shader
// flag and the face-variation setting.
skin_face game_face(const skin& s, const face_state& face) {
  return build_skin_face(s, face, face_variation_setting(), g_resource_manager.pixel_shaders_in_use());
}

struct dressed {
  skeleton_instance skel{clock_mission};
  agent a;
  agent_armour_sums sums;
};

// Head, body and foot slots as given (-1 none); a face with hair and a beard.
void dress(dressed& d, int head, int body, int foot = -1) {
  test::the_sample();
  const skin& s = g_skins.skins[0];
  d.skel.set_skeleton(*s.body_skeleton);
  d.a.equipment[equipment_slot::head].kind = head;
  d.a.equipment[equipment_slot::body].kind = body;
  d.a.equipment[equipment_slot::foot].kind = foot;
  face_state face;
  face.beard = 0;
  d.sums = build_agent_meshes(d.skel, d.a, s, game_face(s, face), 0xFFFFFFFFu);
}

// A man's face goes on his head at every level of detail his skin's head
// has, each level a copy of its own shaped by his face. The sample's head has
// one level; here a second level is the same half head reached through its
// point map (each point its own nearest). Key 0 at weight 1 (factor 1) moves
// the nose's front point (26) from y 0.15 to 0.19 at both levels.
TEST(AgentMeshes, TheFaceGoesOnAtEveryLevelOfTheSkinsHead) {
  test::the_sample();
  skin s = g_skins.skins[0];
  ASSERT_NE(s.head_mesh, nullptr);
  lod_mesh_group two_levels;
  two_levels.name = s.head_mesh_name;
  two_levels.add_mesh(0, s.head_mesh);
  two_levels.add_mesh(1, s.head_mesh);
  s.head_group = &two_levels;
  s.head_point_maps = build_lod_point_maps(two_levels, *s.head_mesh);
  dressed d;
  d.skel.set_skeleton(*s.body_skeleton);
  face_state face;
  face.hair = -1;
  face.morph_weights[0] = 1.0f;
  build_agent_meshes(d.skel, d.a, s, game_face(s, face), 0xFFFFFFFFu);

  const lod_mesh_group* worn = nullptr;
  for (const auto& g : d.skel.attachment(agent_bone_head).lod_groups)
    if (g->name.equals(s.head_mesh_name)) worn = g.get();
  ASSERT_NE(worn, nullptr);
  ASSERT_EQ(worn->lod_count, 2);
  for (int level : {0, 1}) {
    SCOPED_TRACE(level);
    ASSERT_EQ(worn->lods[static_cast<std::size_t>(level)].size(), 1u);
    const mesh& m = *worn->lods[static_cast<std::size_t>(level)][0];
    EXPECT_NE(&m, s.head_mesh);
    EXPECT_NEAR(m.get_points()[26].position.y, 0.19f, 1e-6f);
    EXPECT_FLOAT_EQ(m.local_frame.rot.s.x, 0.95f);
  }
  // Only the full detail is mirrored into a whole head (80 points of 48).
  EXPECT_EQ(worn->lods[0][0]->get_points().size(), 80u);
  EXPECT_EQ(worn->lods[1][0]->get_points().size(), 48u);
  EXPECT_NEAR(s.head_mesh->get_points()[26].position.y, 0.15f, 1e-6f);
}

// A man's hair takes the colour made for the path that draws it. The sample's
// face texture keys its hair colours at 0xCC and 0x50 grey; a hero coded with
// hair 0 and hair colour 0 takes the first key, 0xCC / 255 = 0.8 a channel:
// 0.8 x 256 = 204.8, packed 0xCC, where pixel shaders draw, and
// 0.8^(1 / 2.2) = 0.9035 x 256 = 231.3, packed 0xE7, where they do not.
TEST(AgentMeshes, HairColourIsMadeForTheDeviceThatDrawsIt) {
  test::the_sample();
  const skin& s = g_skins.skins[0];
  ASSERT_FALSE(s.hair_groups.empty());
  ASSERT_NE(s.hair_groups[0], nullptr);
  troop hero = *g_game->find_troop(g_game->player_troop);
  ASSERT_TRUE(hero.is_hero());
  hero.face_code_1 = {1, 0, 0, 0};  // hair 0 (stored one up), hair colour 0
  null_resource_device device;
  g_resource_manager.set_device_hooks(&device);
  for (const auto& [shaders, want] : {std::pair{true, 0xFFCCCCCCu}, std::pair{false, 0xFFE7E7E7u}}) {
    SCOPED_TRACE(shaders ? "pixel shaders" : "no pixel shaders");
    device.caps.pixel_shaders_in_use = shaders;
    skeleton_instance skel(clock_mission);
    skel.set_skeleton(*s.body_skeleton);
    agent a;
    dress_agent(skel, a, hero, s, 0);
    const lod_mesh_group* hair = nullptr;
    for (const auto& g : skel.attachment(agent_bone_head).lod_groups)
      if (g->name.equals(s.hair_groups[0]->name)) hair = g.get();
    ASSERT_NE(hair, nullptr);
    ASSERT_FALSE(hair->lods[0].empty());
    for (const mesh* m : hair->lods[0]) EXPECT_EQ(m->color, want);
  }
  g_resource_manager.set_device_hooks(nullptr);
}

TEST(AgentMeshes, SampleSkeletonNumbersTheBonesTheMeshesHangOn) {
  test::the_sample();
  const skeleton& s = *g_skins.skins[0].body_skeleton;
  const std::vector<std::pair<int, const char*>> bones = {
      {agent_bone_left_calf, "calf.L"}, {agent_bone_right_calf, "calf.R"}, {agent_bone_head, "head"},
      {agent_bone_left_hand, "hand.L"}, {agent_bone_right_hand, "hand.R"},
      // A fallen or staggering man's collision capsule runs from his hips to his head.
      {capsule_left_hip_bone, "thigh.L"}, {capsule_right_hip_bone, "thigh.R"}, {capsule_top_bone, "head"}};
  for (const auto& [index, name] : bones) EXPECT_EQ(s.bones.at(static_cast<std::size_t>(index)).name.c_str(), std::string(name));
}

TEST(AgentMeshes, ShortBodyItemLeavesTheLegsToTheDefaultTrousers) {
  dressed d;
  dress(d, item_index("itm_leather_cap"), item_index("itm_padded_tunic"));
  const std::vector<std::string> skinned = skinned_names(d.skel);
  EXPECT_TRUE(has(skinned, "tunic_a"));
  EXPECT_TRUE(has(skinned, "def_trousers"));
  EXPECT_FALSE(has(skinned, "body_male"));
  EXPECT_FALSE(d.sums.legs_covered);
  // Cap 12 on the head; tunic 14 on the body and 4 on the legs.
  EXPECT_EQ(d.sums.head, 12);
  EXPECT_EQ(d.sums.body, 14);
  EXPECT_EQ(d.sums.legs, 4);
  // The cap, the face, the beard and the hair hang on the head bone.
  const std::vector<std::string> head = names_on_bone(d.skel, agent_bone_head);
  for (const char* n : {"cap_a", "head_male", "beard_full", "hair_cropped"}) EXPECT_TRUE(has(head, n)) << n;
  EXPECT_EQ(d.a.item_bones[equipment_slot::head], agent_bone_head);
}

// An item id past the module's item kinds is left off the man and reported;
// what he wears besides goes on as ever.
TEST(AgentMeshes, AnItemPastTheItemKindsIsLeftOffAndReported) {
  dressed d;
  test::the_sample();
  engine_log().clear();
  dress(d, static_cast<int>(g_item_kinds.size()) + 5, item_index("itm_padded_tunic"));
  EXPECT_NE(std::string(engine_log().contents()).find("Error: Invalid item"), std::string::npos);
  // No head item: the face, beard and hair alone on the head bone, and the
  // tunic's 14 on the body.
  const std::vector<std::string> head = names_on_bone(d.skel, agent_bone_head);
  for (const char* n : {"head_male", "beard_full", "hair_cropped"}) EXPECT_TRUE(has(head, n)) << n;
  EXPECT_EQ(head.size(), 3u);
  EXPECT_EQ(d.sums.body, 14);
  EXPECT_TRUE(has(skinned_names(d.skel), "tunic_a"));
}

TEST(AgentMeshes, SkinBodyOrLongBodyItemCoversTheLegs) {
  {
    dressed bare;
    dress(bare, -1, -1);
    const std::vector<std::string> skinned = skinned_names(bare.skel);
    EXPECT_TRUE(has(skinned, "body_male"));
    EXPECT_FALSE(has(skinned, "def_trousers"));
    EXPECT_TRUE(bare.sums.legs_covered);
    EXPECT_EQ(bare.sums.head + bare.sums.body + bare.sums.legs, 0);
    // Without gloves or boots the skin's own hands and calves are there.
    std::vector<std::string> all = skinned;
    for (int b : {agent_bone_left_hand, agent_bone_right_hand, agent_bone_left_calf, agent_bone_right_calf})
      for (const std::string& n : names_on_bone(bare.skel, b)) all.push_back(n);
    for (const char* n : {"hand_l", "hand_r", "calf_l", "calf_r"}) EXPECT_TRUE(has(all, n)) << n;
  }
  {
    const extra_kind robe("itm_padded_tunic", item_flag::covers_legs);
    dressed d;
    dress(d, -1, robe.index);
    EXPECT_TRUE(d.sums.legs_covered);
    EXPECT_FALSE(has(skinned_names(d.skel), "def_trousers"));
  }
}

TEST(AgentMeshes, ClosedHelmetHidesFaceHairAndBeard) {
  const extra_kind helm("itm_leather_cap", item_flag::hero_forbidden);
  dressed d;
  dress(d, helm.index, -1);
  const std::vector<std::string> head = names_on_bone(d.skel, agent_bone_head);
  EXPECT_TRUE(has(head, "cap_a"));
  for (const char* n : {"head_male", "beard_full", "hair_cropped"}) EXPECT_FALSE(has(head, n)) << n;
  EXPECT_EQ(d.sums.head, 12);
}

// The tunic at full detail, as "tunic_a.lod1" and as "tunic_a.lod3": the
// worn tunic is a group of copies of them, level 2 drawing what level 1
// does, and the level a distance asks for is skinned and drawn alone.
// Dressing again leaves only the new groups on the skeleton.
TEST(AgentMeshes, SkinnedPiecesAreDrawnAtTheLevelOfDetailTheDistanceAsks) {
  test::the_sample();
  const mesh* full = g_resource_manager.find_mesh(ruv_string("tunic_a"));
  ASSERT_NE(full, nullptr);
  for (const char* name : {"tunic_a.lod1", "tunic_a.lod3"}) {
    if (g_resource_manager.find_mesh(ruv_string(name)) != nullptr) continue;
    std::unique_ptr<mesh> level = full->create_copy();
    level->name = ruv_string(name);
    test::adopt_resource(g_resource_manager, std::move(level));
  }
  dressed d;
  dress(d, -1, item_index("itm_padded_tunic"));
  const auto tunic = std::find_if(d.skel.skinned_lod_groups.begin(), d.skel.skinned_lod_groups.end(),
                                  [](const lod_mesh_group* g) { return g->name.equals_cstr("tunic_a"); });
  ASSERT_NE(tunic, d.skel.skinned_lod_groups.end());
  lod_mesh_group& g = **tunic;
  ASSERT_EQ(g.lod_count, 4);
  const char* level_names[] = {"tunic_a", "tunic_a.lod1", "tunic_a.lod1", "tunic_a.lod3"};
  for (int l = 0; l < 4; ++l) {
    ASSERT_EQ(g.lods[static_cast<std::size_t>(l)].size(), 1u) << l;
    const mesh* m = g.lods[static_cast<std::size_t>(l)][0];
    EXPECT_STREQ(m->name.c_str(), level_names[l]) << l;
    // Copies the agent may stain and skin, never the registered meshes.
    EXPECT_NE(m, g_resource_manager.find_mesh(ruv_string(level_names[l]))) << l;
  }
  EXPECT_NE(g.lods[1][0], g.lods[2][0]);
  const std::size_t groups = d.skel.skinned_lod_groups.size();
  EXPECT_EQ(d.skel.owner_lod_groups.size(), groups);

  // Far away (factor 0.02: below 0.1, 0.05 and 0.025) the coarsest level is
  // skinned on the processor and drawn; the full tunic is not.
  set_clock_ticks(clock_mission, 100000);
  d.skel.update(0.0f, frame::identity());
  test::recording_view view;
  d.skel.render(view, frame::identity(), 0.02f);
  EXPECT_EQ(g.current_lod, 3);
  const auto drawn = [&view](const mesh* m) { return std::find(view.meshes.begin(), view.meshes.end(), m) != view.meshes.end(); };
  EXPECT_TRUE(drawn(g.lods[3][0]));
  EXPECT_FALSE(drawn(g.lods[0][0]));
  // Only the drawn level took the pose's bone palette.
  EXPECT_FALSE(g.lods[3][0]->bone_palette.empty());
  EXPECT_TRUE(g.lods[0][0]->bone_palette.empty());
  // Close by, the full tunic.
  test::recording_view near;
  d.skel.render(near, frame::identity(), 1.0f);
  EXPECT_EQ(g.current_lod, 0);
  EXPECT_NE(std::find(near.meshes.begin(), near.meshes.end(), g.lods[0][0]), near.meshes.end());

  d.skel.clear_attachments();
  d.sums = build_agent_meshes(d.skel, d.a, g_skins.skins[0], game_face(g_skins.skins[0], face_state{}), 0xFFFFFFFFu);
  EXPECT_EQ(d.skel.skinned_lod_groups.size(), groups);
  EXPECT_EQ(d.skel.owner_lod_groups.size(), groups);
  for (const lod_mesh_group* each : d.skel.skinned_lod_groups)
    EXPECT_TRUE(std::any_of(d.skel.owner_lod_groups.begin(), d.skel.owner_lod_groups.end(),
                            [each](const std::unique_ptr<lod_mesh_group>& own) { return own.get() == each; }));
}

void expect_near(const vec3& got, const vec3& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 0.01f) << what;
  EXPECT_NEAR(got.y, want.y, 0.01f) << what;
  EXPECT_NEAR(got.z, want.z, 0.01f) << what;
}

// The ragdoll's capsules, given in each bone's own axes, lie along the
// limbs of the man at rest whichever way the bone's axes turn: the ends
// below are the figure's (x right, y forward, z up), worked from the bone
// positions of the skeleton.
// A triangle under a name the resources find, once a process.
void register_mesh(const char* name) {
  if (g_resource_manager.find_mesh(ruv_string(name)) != nullptr) return;
  auto m = std::make_unique<mesh>();
  m->name = name;
  for (int i = 0; i < 3; ++i) {
    m->add_point(vec3(0.1f * static_cast<float>(i), 0.0f, 0.0f));
    m->add_vertex(i, 0.0f, 0.0f, 0xFFFFFFFFu, vec3(0.0f, 0.0f, 1.0f), 0);
  }
  m->add_face(0, 1, 2);
  test::adopt_resource(g_resource_manager, std::move(m));
}

// Gloves named for the left hand give a glove on each hand (bones 13 and
// 18); a cuff mesh of a side (its name with "x") rides the wrist (bone 12 on
// the left, 17 on the right): merged into the skinned body group bound whole
// to it where the device skins, hung from it where it does not. Here only
// the left glove has one.
TEST(AgentMeshes, GlovesOnTheHandsAndTheirCuffOnTheWrist) {
  test::the_sample();
  for (const char* n : {"tst_glove_L", "tst_glove_R", "tst_glove_Lx"}) register_mesh(n);
  const extra_kind gloves("itm_padded_tunic", 0);
  item_kind& k = g_item_kinds[static_cast<std::size_t>(gloves.index)];
  k.flags = (k.flags & ~0xFFu) | static_cast<std::uint32_t>(item_type::hand_armor);
  k.mesh_variants[0].mesh_name = "tst_glove_L";
  const skin& s = g_skins.skins[0];
  for (const bool on_device : {true, false}) {
    SCOPED_TRACE(on_device ? "skinned on the device" : "no pixel shaders");
    dressed d;
    d.skel.set_skeleton(*s.body_skeleton);
    d.a.equipment[equipment_slot::hand].kind = gloves.index;
    build_agent_meshes(d.skel, d.a, s, skin_face{}, 0xFFFFFFFFu, on_device);
    EXPECT_EQ(names_on_bone(d.skel, agent_bone_left_hand), std::vector<std::string>{"tst_glove_L"});
    EXPECT_EQ(names_on_bone(d.skel, agent_bone_right_hand), std::vector<std::string>{"tst_glove_R"});
    EXPECT_TRUE(names_on_bone(d.skel, agent_bone_right_wrist).empty());
    EXPECT_FALSE(has(skinned_names(d.skel), "tst_glove_Rx"));
    if (!on_device) {
      EXPECT_EQ(names_on_bone(d.skel, agent_bone_left_wrist), std::vector<std::string>{"tst_glove_Lx"});
      EXPECT_FALSE(has(skinned_names(d.skel), "tst_glove_Lx"));
      continue;
    }
    EXPECT_TRUE(names_on_bone(d.skel, agent_bone_left_wrist).empty());
    // The body group is the last skinned: one new mesh holding the cuff's
    // triangle, every vertex on bone 12 alone.
    ASSERT_FALSE(d.skel.skinned_lod_groups.empty());
    const lod_mesh_group& body = *d.skel.skinned_lod_groups.back();
    ASSERT_EQ(body.lod_count, 1);
    ASSERT_EQ(body.lods[0].size(), 1u);
    const mesh& cuff = *body.lods[0][0];
    EXPECT_EQ(cuff.get_points().size(), 3u);
    EXPECT_EQ(cuff.get_faces().size(), 1u);
    ASSERT_EQ(cuff.get_vertex_skinning().size(), 3u);
    for (const vertex_skinning& v : cuff.get_vertex_skinning()) {
      EXPECT_EQ(v.bone[0], 12);
      EXPECT_EQ(v.weight[0], 1.0f);
      EXPECT_EQ(v.weight[1] + v.weight[2] + v.weight[3], 0.0f);
    }
  }
}

// Boots named for the left foot give a boot on each foot, both merged into
// the skinned body group, each bound whole to its calf (bone 2 on the left,
// 5 on the right); nothing hangs from the calves. A boot kind with any of the
// skinned bits (0xF00) goes in as it is, with its meshes' own weights.
TEST(AgentMeshes, PairedBootsJoinTheBodyBoundToTheirCalves) {
  test::the_sample();
  for (const char* n : {"tst_boot_L", "tst_boot_R"}) register_mesh(n);
  const extra_kind boots("itm_padded_tunic", 0);
  item_kind& k = g_item_kinds[static_cast<std::size_t>(boots.index)];
  k.mesh_variants[0].mesh_name = "tst_boot_L";
  const skin& s = g_skins.skins[0];
  for (const std::uint32_t skinned_bits : {0u, 0x400u}) {
    SCOPED_TRACE(skinned_bits);
    k.flags = (k.flags & ~0xFFFu) | skinned_bits | static_cast<std::uint32_t>(item_type::foot_armor);
    dressed d;
    d.skel.set_skeleton(*s.body_skeleton);
    d.a.equipment[equipment_slot::foot].kind = boots.index;
    build_agent_meshes(d.skel, d.a, s, skin_face{}, 0xFFFFFFFFu, true);
    EXPECT_TRUE(names_on_bone(d.skel, agent_bone_left_calf).empty());
    EXPECT_TRUE(names_on_bone(d.skel, agent_bone_right_calf).empty());
    ASSERT_FALSE(d.skel.skinned_lod_groups.empty());
    const lod_mesh_group& body = *d.skel.skinned_lod_groups.back();
    ASSERT_EQ(body.lods[0].size(), 2u);
    const int bones[2] = {agent_bone_left_calf, agent_bone_right_calf};
    for (int side = 0; side < 2; ++side) {
      const mesh& boot = *body.lods[0][static_cast<std::size_t>(side)];
      EXPECT_EQ(boot.get_faces().size(), 1u);
      if (skinned_bits != 0) {
        // Its own (here none): not bound to the calf.
        EXPECT_EQ(std::string(boot.name.c_str()), side == 0 ? "tst_boot_L" : "tst_boot_R");
        EXPECT_TRUE(boot.get_vertex_skinning().empty());
        continue;
      }
      ASSERT_EQ(boot.get_vertex_skinning().size(), 3u);
      for (const vertex_skinning& v : boot.get_vertex_skinning()) {
        EXPECT_EQ(v.bone[0], bones[side]);
        EXPECT_EQ(v.weight[0], 1.0f);
      }
    }
  }
}

// A helmet that leaves the face open takes the head's shape: each of its
// points moves as the nearest point of the skin's head does under the face's
// keys, mirrored on the left (-x) half; a closed helmet keeps its own shape.
// The fixture's head has points (0.1, 0, 0) and (0, 0, 0.2); key 0 moves them
// by (0.02, 0, 0) and (0, 0, 0.04) from min 0 to max 1, and the skin's last
// key (its base shape) moves nothing. At weight 0.5 a helmet point by the
// first head point moves 0.01 out in x (in -x on the left), one by the
// second 0.02 up.
TEST(AgentMeshes, OpenHelmetIsShapedToTheHeadAClosedOneIsNot) {
  test::the_sample();
  mesh head;
  head.add_point(vec3(0.1f, 0.0f, 0.0f));
  head.add_point(vec3(0.0f, 0.0f, 0.2f));
  skin s = g_skins.skins[0];
  s.head_mesh = &head;
  morph_key shape;
  shape.max = 1.0f;
  shape.offsets = {vec3(0.02f, 0.0f, 0.0f), vec3(0.0f, 0.0f, 0.04f)};
  morph_key base;
  base.max = 1.0f;
  base.offsets = {vec3(), vec3()};
  s.face_keys = {shape, base};
  if (g_resource_manager.find_mesh(ruv_string("tst_helm")) == nullptr) {
    auto m = std::make_unique<mesh>();
    m->name = "tst_helm";
    for (const vec3& p : {vec3(0.12f, 0.0f, 0.0f), vec3(-0.11f, 0.0f, 0.01f), vec3(0.0f, 0.01f, 0.25f)}) m->add_point(p);
    test::adopt_resource(g_resource_manager, std::move(m));
  }
  struct row {
    const char* what;
    std::uint32_t flags;
    vec3 want[3];
  };
  for (const row& r : {row{"open", 0u, {{0.13f, 0.0f, 0.0f}, {-0.12f, 0.0f, 0.01f}, {0.0f, 0.01f, 0.27f}}},
                       row{"closed", item_flag::hero_forbidden,
                           {{0.12f, 0.0f, 0.0f}, {-0.11f, 0.0f, 0.01f}, {0.0f, 0.01f, 0.25f}}}}) {
    SCOPED_TRACE(r.what);
    const extra_kind helm("itm_leather_cap", r.flags);
    g_item_kinds[static_cast<std::size_t>(helm.index)].mesh_variants[0].mesh_name = "tst_helm";
    dressed d;
    d.skel.set_skeleton(*s.body_skeleton);
    d.a.equipment[equipment_slot::head].kind = helm.index;
    skin_face face;
    face.morph_weights[0] = 0.5f;
    face.morph_weights[1] = 1.0f;
    build_agent_meshes(d.skel, d.a, s, std::move(face), 0xFFFFFFFFu);
    // The helmet hangs on the head as a group, placed 0.95 the head's size.
    const mesh* worn = nullptr;
    for (const auto& g : d.skel.attachment(agent_bone_head).lod_groups)
      if (g->name.equals_cstr("tst_helm") && !g->lods[0].empty()) worn = g->lods[0][0];
    ASSERT_NE(worn, nullptr);
    EXPECT_FLOAT_EQ(worn->local_frame.rot.s.x, 0.95f);
    EXPECT_FLOAT_EQ(worn->local_frame.rot.u.z, 0.95f);
    ASSERT_EQ(worn->get_points().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) expect_near(worn->get_points()[i].position, r.want[i], "helmet point");
  }
  // The face built for a skin hands on the weights it shaped the head with,
  // the skin's last key at full weight whatever the state says.
  const skin& sample = g_skins.skins[0];
  ASSERT_GE(sample.face_keys.size(), 2u);
  face_state state;
  state.morph_weights[0] = 0.3f;
  const skin_face built = game_face(sample, state);
  EXPECT_FLOAT_EQ(built.morph_weights[0], 0.3f);
  EXPECT_FLOAT_EQ(built.morph_weights[sample.face_keys.size() - 1], 1.0f);
}

// A horse is struck within the radii its bones 4 to 7 are given (0.2, 0.25,
// 0.25 and 0.3), thicker than the ragdoll's own capsules: a probe 0.25 from
// the axis of the head's capsule (bone 7, its own radius 0.12) strikes the
// head, and misses it once the instance keeps the ragdoll's radius.
TEST(AgentMeshes, HorseBonesAreStruckWithinTheirHitRadii) {
  test::the_sample();
  const skeleton* body =
      static_cast<const skeleton*>(g_resource_manager.find(skeleton_resource_type_id, ruv_string("skel_horse")));
  ASSERT_NE(body, nullptr);
  skeleton_entity e;
  e.animated_skeleton = std::make_unique<skeleton_instance>(clock_mission);
  skeleton_instance& skel = *e.animated_skeleton;
  skel.set_skeleton(*body);
  skel.compute_rest_pose();
  item horse;
  horse.kind = item_index("itm_saddle_horse");
  ASSERT_GE(horse.kind, 0);
  build_horse_meshes(skel, horse);
  const float want[] = {0.2f, 0.25f, 0.25f, 0.3f};
  for (int b = 0; b < 4; ++b) EXPECT_FLOAT_EQ(skel.bone_hit_radius(4 + b, 1.0f), want[b]) << "bone " << 4 + b;
  // Other bones keep their body's own.
  EXPECT_FLOAT_EQ(skel.bone_hit_radius(3, 0.1f), 0.1f);
  EXPECT_FLOAT_EQ(skel.bone_hit_radius(8, 0.05f), 0.05f);
  // The horse item's mesh is on the skeleton.
  int meshes = static_cast<int>(skel.skinned_meshes.size() + skel.skinned_lod_groups.size());
  for (const bone_attachment& b : skel.attachments()) meshes += static_cast<int>(b.meshes.size() + b.lod_groups.size());
  EXPECT_GT(meshes, 0);

  agent a;
  a.kind = agent_kind_horse;
  a.agent_entity = &e;
  // The head's capsule in its bone's axes runs from (0, 0, -0.05) to
  // (0, 0.35, -0.12); the probe crosses it sideways 0.25 above its middle
  // (perpendicular to the capsule's axis, within the bone's y-z plane).
  const frame& at = skel.pose_frame(7);
  const vec3 a0(0.0f, 0.0f, -0.05f), a1(0.0f, 0.35f, -0.12f);
  const vec3 axis = get_normalized(a1 - a0);
  const vec3 off = get_normalized(cross_product(vec3(1.0f, 0.0f, 0.0f), axis));
  const vec3 middle = (a0 + a1) * 0.5f + off * 0.25f;
  const hit_capsule probe{at.transform_point_to_global(middle + vec3(-0.5f, 0.0f, 0.0f)),
                          at.transform_point_to_global(middle + vec3(0.5f, 0.0f, 0.0f)), 0.01f};
  bone_contact contact;
  ASSERT_TRUE(agent_collide_with_bone_capsules(a, probe, contact));
  EXPECT_EQ(contact.bone, 7);
  skel.set_bone_hit_radius(7, 0.0f);
  bone_contact missed;
  EXPECT_FALSE(agent_collide_with_bone_capsules(a, probe, missed) && missed.bone == 7);
}

TEST(AgentMeshes, RagdollCapsulesLieAlongTheirLimbs) {
  test::the_sample();
  const skeleton_body* bodies = nullptr;
  for (const skeleton_body& b : g_skeleton_bodies)
    if (b.skeleton_name.equals_cstr("skel_human")) bodies = &b;
  ASSERT_NE(bodies, nullptr);
  skeleton_instance s(clock_mission);
  s.set_skeleton(*g_skins.skins[0].body_skeleton);
  s.compute_rest_pose();
  struct row {
    int bone;
    vec3 from, to;
  };
  const row rows[] = {
      {0, vec3(0.0f, 0.0f, 0.95f), vec3(0.0f, 0.0f, 1.1f)},      // hips, up the spine
      {1, vec3(-0.1f, 0.0f, 0.95f), vec3(-0.1f, 0.0f, 0.52f)},   // left thigh to the knee
      {2, vec3(-0.1f, 0.0f, 0.52f), vec3(-0.1f, 0.0f, 0.08f)},   // left calf under it
      {4, vec3(0.1f, 0.0f, 0.95f), vec3(0.1f, 0.0f, 0.52f)},     // right thigh
      {7, vec3(0.0f, 0.0f, 1.14f), vec3(0.0f, 0.0f, 1.3f)},      // the back
      {8, vec3(-0.09f, 0.0f, 1.4f), vec3(0.09f, 0.0f, 1.4f)},    // across the chest
      {9, vec3(0.0f, 0.01f, 1.66f), vec3(0.0f, 0.01f, 1.74f)},   // the head
      {12, vec3(-0.21f, 0.0f, 1.17f), vec3(-0.21f, 0.0f, 0.94f)},  // left forearm to the wrist
  };
  for (const row& r : rows) {
    const auto& parts = bodies->bones.at(static_cast<std::size_t>(r.bone)).body_parts;
    ASSERT_EQ(parts.size(), 1u) << r.bone;
    const frame& at = s.pose_frame(r.bone);
    const std::string what = "bone " + std::to_string(r.bone);
    expect_near(at.transform_point_to_global(parts[0].pos), r.from, what.c_str());
    expect_near(at.transform_point_to_global(parts[0].pos2), r.to, what.c_str());
  }
}

// A sample man carrying the given items in his four weapon slots, their
// meshes put on his hips as spawning leaves them; the skeleton stands at rest.
struct armed_man {
  explicit armed_man(const std::array<const char*, 4>& ids = {"itm_sword", "itm_round_shield", "itm_sword",
                                                                "itm_spear"}) {
    test::the_sample();
    e.animated_skeleton = std::make_unique<skeleton_instance>(clock_mission);
    e.animated_skeleton->set_skeleton(*g_skins.skins[0].body_skeleton);
    e.animated_skeleton->compute_rest_pose();
    a.agent_entity = &e;
    for (int slot = 0; slot < 4; ++slot) {
      if (ids[static_cast<std::size_t>(slot)] == nullptr) continue;
      item& it = a.equipment[static_cast<std::size_t>(slot)];
      it.kind = item_index(ids[static_cast<std::size_t>(slot)]);
      it.set_hit_points(it.get_max_hit_points());
      const mesh* look = g_resource_manager.find_mesh(it.get_kind()->get_mesh_name(0));
      e.animated_skeleton->attach_mesh_to_bone(0, look->create_copy(), frame::identity());
    }
  }
  // Each slot's (bone, shown) by where its item's copies hang now: the
  // copies of one item are told apart by the agent's item bones.
  std::vector<std::pair<int, bool>> where(const char* mesh_name) const {
    std::vector<std::pair<int, bool>> out;
    for (std::size_t b = 0; b < e.animated_skeleton->bones.size(); ++b)
      for (const auto& m : e.animated_skeleton->attachment(b).meshes)
        if (m->name.equals_cstr(mesh_name)) out.emplace_back(static_cast<int>(b), m->visibility_mask != 0);
    return out;
  }
  // The frame of a slot's item in the figure's space (x right, y forward,
  // z up, the ground at 0): its bone's pose carrying the mesh's own frame.
  frame item_frame(int slot) const {
    const std::vector<mesh*> meshes = test::agent_slot_item_meshes(a, slot);
    const int bone = a.item_bones[static_cast<std::size_t>(slot)];
    if (meshes.empty() || bone < 0) return frame::identity();
    return e.animated_skeleton->pose_frame(bone).transform_frame_to_global(
        meshes[0]->local_frame);
  }
  skeleton_entity e;
  agent a;
  mission m;
};

TEST(AgentWeaponMeshes, DrawnWeaponsMoveToTheHandsAndSheathedOnesToTheirCarryPlaces) {
  armed_man man;
  // Sword and shield drawn: the sword in the right grip (19), the shield on
  // the left forearm (12); the second sword at the hips (carry place 1 on
  // bone 0) and the spear across the back (place 5 on bone 8).
  man.a.wielded_slots = {0, 1};
  attach_item_entities(man.m, man.a);
  EXPECT_EQ(man.a.item_bones[0], 19);
  EXPECT_EQ(man.a.item_bones[1], 12);
  EXPECT_EQ(man.a.item_bones[2], 0);
  EXPECT_EQ(man.a.item_bones[3], 8);
  EXPECT_EQ(man.where("shield_round_a"), (std::vector<std::pair<int, bool>>{{12, true}}));
  EXPECT_EQ(man.where("spear_a"), (std::vector<std::pair<int, bool>>{{8, true}}));
  EXPECT_EQ(man.where("sword_a"), (std::vector<std::pair<int, bool>>{{0, true}, {19, true}}));

  // All sheathed: the first sword takes place 1 and the second finds it
  // taken (hidden); the shield goes on the back (place 5 on bone 8), where
  // the spear then finds no room and is hidden at the root.
  man.a.wielded_slots = {-1, -1};
  attach_item_entities(man.m, man.a);
  EXPECT_EQ(man.a.item_bones[0], 0);
  EXPECT_EQ(man.a.item_bones[1], 8);
  EXPECT_EQ(man.a.item_bones[2], -1);
  EXPECT_EQ(man.a.item_bones[3], -1);
  EXPECT_EQ(man.where("shield_round_a"), (std::vector<std::pair<int, bool>>{{8, true}}));
  EXPECT_EQ(man.where("spear_a"), (std::vector<std::pair<int, bool>>{{0, false}}));
  EXPECT_EQ(man.where("sword_a"), (std::vector<std::pair<int, bool>>{{0, true}, {0, false}}));

  // Drawn again: nothing was lost or doubled on the way.
  man.a.wielded_slots = {2, -1};
  attach_item_entities(man.m, man.a);
  EXPECT_EQ(man.a.item_bones[2], 19);
  EXPECT_EQ(man.a.item_bones[0], 0);
  EXPECT_EQ(man.where("sword_a").size(), 2u);
  EXPECT_EQ(man.where("shield_round_a").size(), 1u);
  EXPECT_EQ(man.where("spear_a").size(), 1u);
}

// The carried items on the sample man at rest, where a player sees them: the
// points are the carry table's frames on bones whose rest axes are x to the
// man's left, y up, z forward (hips, back), or x left, y down the thigh,
// z back (right thigh), worked out by hand from the table's turns.
TEST(AgentWeaponMeshes, SheathedItemsHangOnTheBackHipsAndThigh) {
  armed_man man({"itm_spear", "itm_arrows", "itm_hunting_bow", nullptr});
  man.a.wielded_slots = {-1, -1};
  attach_item_entities(man.m, man.a);
  EXPECT_EQ(man.a.item_bones[0], 8);
  EXPECT_EQ(man.a.item_bones[1], 0);
  EXPECT_EQ(man.a.item_bones[2], 4);

  // The spear across the back: butt low at the left, point high over the
  // right shoulder (the shaft 0.8 behind the grip and 1.9 ahead of it).
  const frame spear = man.item_frame(0);
  expect_near(spear.transform_point_to_global(vec3(0.0f, 1.9f, 0.0f)), vec3(0.849f, -0.17f, 2.649f), "spear point");
  expect_near(spear.transform_point_to_global(vec3(0.0f, -0.8f, 0.0f)), vec3(-0.598f, -0.17f, 0.369f), "spear butt");
  // The quiver behind the hips, its mouth up at the right shoulder blade and
  // its bottom down at the left hip.
  const frame quiver = man.item_frame(1);
  expect_near(quiver.transform_point_to_global(vec3(0.0f, -0.25f, -0.36f)), vec3(0.178f, -0.179f, 1.44f),
              "quiver mouth");
  expect_near(quiver.transform_point_to_global(vec3(0.0f, 0.3f, -0.36f)), vec3(-0.147f, -0.231f, 0.999f),
              "quiver bottom");
  // The bow at the outside of the right thigh, flat against it (its plane's
  // normal points out to the right), its limbs from behind the knee up to
  // the waist in front.
  const frame bow = man.item_frame(2);
  expect_near(bow.origin, vec3(0.2f, -0.05f, 0.95f), "bow grip");
  EXPECT_GT(bow.rot.u.x, 0.99f);
  expect_near(bow.transform_point_to_global(vec3(0.45f, 0.0f, 0.0f)), vec3(0.245f, -0.313f, 0.588f), "bow end");
  expect_near(bow.transform_point_to_global(vec3(-0.45f, 0.0f, 0.0f)), vec3(0.155f, 0.213f, 1.312f), "bow end");

  // A crossbowman's bolts hang upright behind his left hip.
  armed_man crossbowman({"itm_crossbow", "itm_bolts", nullptr, nullptr});
  crossbowman.a.wielded_slots = {-1, -1};
  attach_item_entities(crossbowman.m, crossbowman.a);
  ASSERT_EQ(crossbowman.a.item_bones[1], 0);
  const frame bolts = crossbowman.item_frame(1);
  expect_near(bolts.origin, vec3(-0.18f, -0.1f, 0.9f), "bolts");
  expect_near(bolts.rot.f, vec3(0.0f, 0.0f, 1.0f), "bolts upright");

  // The shield alone on the back, its face (-z) looking backward, its boss
  // behind the shoulder blades.
  armed_man shielded({nullptr, "itm_round_shield", nullptr, nullptr});
  shielded.a.wielded_slots = {-1, -1};
  attach_item_entities(shielded.m, shielded.a);
  ASSERT_EQ(shielded.a.item_bones[1], 8);
  const frame shield = shielded.item_frame(1);
  expect_near(shield.origin, vec3(0.05f, -0.17f, 1.34f), "shield");
  expect_near(shield.rot.u * -1.0f, vec3(0.0f, -1.0f, 0.0f), "shield face");
  expect_near(shield.transform_point_to_global(vec3(0.0f, 0.12f, -0.14f)), vec3(0.094f, -0.31f, 1.452f), "boss");
  // Drawn, it stands on the outside of the left forearm, its face out to
  // the left, its middle down toward the wrist.
  shielded.a.wielded_slots = {-1, 1};
  attach_item_entities(shielded.m, shielded.a);
  ASSERT_EQ(shielded.a.item_bones[1], 12);
  const frame held = shielded.item_frame(1);
  expect_near(held.rot.u * -1.0f, vec3(-1.0f, 0.0f, 0.0f), "shield face in hand");
  expect_near(held.transform_point_to_global(vec3(0.0f, 0.12f, 0.0f)), vec3(-0.21f, 0.0f, 1.05f), "shield middle");
}

// A rider turning on his horse turns his chest about the spine: the engine
// turns bones 7 and 8 each by a quarter of the rider's angle about the y
// axis of their parents, which on the sample's back runs up the spine.
TEST(AgentWeaponMeshes, RidersTwistTurnsTheChestAboutTheSpine) {
  test::the_sample();
  skeleton_instance s(clock_mission);
  s.set_skeleton(*g_skins.skins[0].body_skeleton);
  s.compute_rest_pose();
  const vec3 head_at_rest = s.pose_frame(agent_bone_head).origin;
  const vec3 left_shoulder_at_rest = s.pose_frame(11).origin;
  // Half a radian on each bone, turned in its parent's axes before its own
  // rest turn: the chest a whole radian to the left.
  frame twist = frame::identity();
  twist.rotate_y(0.5f);
  for (int b : {7, 8}) {
    frame local = s.local_frame(b);
    frame turn = local;
    turn.origin = vec3(0.0f, 0.0f, 0.0f);
    local.rot = twist.transform_frame_to_global(turn).rot;
    s.set_local_frame(b, local);
  }
  s.compute_rest_pose();
  // The head stays over the hips; the left shoulder, 0.21 left of the spine
  // and 0.14 above the chest bone, swings a radian about the upright.
  expect_near(s.pose_frame(agent_bone_head).origin, head_at_rest, "head");
  const vec3 shoulder = s.pose_frame(11).origin;
  EXPECT_NEAR(shoulder.z, left_shoulder_at_rest.z, 1e-3f);
  expect_near(shoulder, vec3(-0.21f * std::cos(1.0f), -0.21f * std::sin(1.0f), 1.46f), "left shoulder");
}

// Raised in defence (the sample's defend_shield pose), the forearm lies
// across the chest and the shield it holds faces forward before it: the arm
// lifted 60 degrees forward and turned 25 in brings the elbow to
// (-0.104, 0.228, 1.315), and the forearm runs from there to the right.
TEST(AgentWeaponMeshes, RaisedShieldFacesForwardBeforeTheChest) {
  armed_man man({nullptr, "itm_round_shield", nullptr, nullptr});
  man.a.wielded_slots = {-1, 1};
  attach_item_entities(man.m, man.a);
  ASSERT_EQ(man.a.item_bones[1], 12);
  skeleton_instance& s = *man.e.animated_skeleton;
  const auto* anim = static_cast<const skeleton_anim*>(
      g_resource_manager.find(skeleton_anim_resource_type_id, ruv_string("anim_human")));
  ASSERT_NE(anim, nullptr);
  s.add_channels(1);
  anim_channel& hold = s.channels[0];
  hold.animation = anim;
  hold.frame_range[0] = hold.frame_range[1] = 361;
  hold.play_mode = anim_play_once;
  hold.weight = hold.target_weight = 1.0f;
  hold.start_tick = clock_ticks(clock_mission);
  s.compute_animated_pose();
  const frame shield = man.item_frame(1);
  expect_near(shield.rot.u * -1.0f, vec3(0.0f, 1.0f, 0.0f), "shield face");
  expect_near(shield.rot.f, vec3(1.0f, 0.0f, 0.0f), "along the forearm");
  expect_near(shield.transform_point_to_global(vec3(0.0f, 0.12f, 0.0f)), vec3(0.016f, 0.228f, 1.315f), "middle");
}

TEST(AgentWeaponMeshes, SkeletonWithoutTheGripBoneHoldsTheDrawnWeaponByItsRoot) {
  test::the_sample();
  // Three bones: neither the grip (19) nor the hips' carry places beyond 0.
  skeleton short_skeleton;
  for (int b = 0; b < 3; ++b) {
    skeleton_bone_def def;
    def.parent = b - 1;
    short_skeleton.bones.push_back(def);
  }
  short_skeleton.bone_count = 3;
  short_skeleton.derive();
  skeleton_entity e;
  e.animated_skeleton = std::make_unique<skeleton_instance>(clock_mission);
  e.animated_skeleton->set_skeleton(short_skeleton);
  agent a;
  a.agent_entity = &e;
  a.equipment[0].kind = item_index("itm_sword");
  e.animated_skeleton->attach_mesh_to_bone(2, g_resource_manager.find_mesh(ruv_string("sword_a"))->create_copy(),
                                           frame::identity());
  mission m;
  a.wielded_slots = {0, -1};
  attach_item_entities(m, a);
  EXPECT_EQ(a.item_bones[0], 0);
  ASSERT_EQ(e.animated_skeleton->attachment(0).meshes.size(), 1u);
  EXPECT_EQ(e.animated_skeleton->attachment(0).meshes[0]->visibility_mask, 0xFFFFu);
  EXPECT_TRUE(e.animated_skeleton->attachment(2).meshes.empty());
}

}  // namespace
}  // namespace hm
