// Tableau figures as the program builds them: the sample's party window
// tableau drawn through the tableau manager of the running game, the
// program's own figure builder recorded beneath.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/device/device_resources.h"
#include "engine/resource/resource_device.h"
#include "engine/resource/resource_manager.h"
#include "engine/resource/skeleton.h"
#include "module/loading/game.h"
#include "module/media/skin.h"
#include "module/media/tableau_material.h"
#include "module/records/action_table.h"
#include "module/records/item_kind.h"
#include "render/entity/skeleton_instance.h"
#include "render/scene/strategic_entity.h"
#include "shell/support/started_game.h"
#include "shell/windows/tableau_figures.h"
#include "widgets/tableau/tableau_manager.h"

using namespace hm;

namespace {

// What a built figure held when the builder returned.
struct built_figure {
  tableau_figure_request request;
  const skeleton* body = nullptr;
  vec3 scale;
  frame placement;
  const skeleton_anim* pose = nullptr;
  int skinned = 0;
  int on_bones = 0;
};

built_figure inspect(const tableau_figure_request& r, entity& e) {
  built_figure b;
  b.request = r;
  b.placement = e.frame;
  b.scale = e.scale;
  auto* s = dynamic_cast<strategic_entity*>(&e);
  if (!s || !s->animated_skeleton) return b;
  const skeleton_instance& skel = *s->animated_skeleton;
  b.body = skel.skeleton;
  if (!skel.channels.empty() && skel.channels[0].weight > 0.0f) b.pose = skel.channels[0].animation;
  b.skinned = static_cast<int>(skel.skinned_meshes.size() + skel.skinned_lod_groups.size());
  for (const bone_attachment& bone : skel.attachments())
    b.on_bones += static_cast<int>(bone.meshes.size() + bone.lod_groups.size());
  return b;
}

class TableauFigures : public test::started_game {
 protected:
  void SetUp() override {
    builder_ = g_tableau_manager.figure_builder;
    ASSERT_TRUE(builder_) << "the program hands the tableaus no figure builder";
    g_tableau_manager.figure_builder = [this](const tableau_figure_request& r, entity& e) {
      builder_(r, e);
      built.push_back(inspect(r, e));
      // What the picture's scene held beside the figure as it was dressed.
      if (tableau_scene* s = g_tableau_manager.current_scene())
        for (auto* list : {&s->scene.active_entities, &s->scene.pending_entities})
          for (auto& other : *list)
            if (other.get() != &e)
              for (auto& m : other->meshes)
                if (m) beside.push_back({other->frame, m->vertices.empty() ? 0u : m->vertices.front().color >> 24,
                                         m->vertices.size()});
    };
  }
  void TearDown() override { g_tableau_manager.figure_builder = builder_; }

  std::function<void(const tableau_figure_request&, entity&)> builder_;
  std::vector<built_figure> built;
  struct scene_mesh {
    hm::frame placement;
    std::uint32_t alpha;
    std::size_t vertices;
  };
  std::vector<scene_mesh> beside;
};

TEST_F(TableauFigures, ThePartyWindowsPictureIsTheTroopPosedStanding) {
  const int code = g_tableau_materials.codes[2];
  ASSERT_GE(code, 0);
  const int troop_index = 0;
  const troop* t = g_game->find_troop(troop_index);
  ASSERT_NE(t, nullptr);
  // The party window's object: the troop twice over plus its list (0, the
  // members).
  std::unique_ptr<mesh> picture = g_tableau_manager.make_quad_mesh(code, troop_index * 2);
  ASSERT_NE(picture, nullptr);
  tableau_instance* inst = g_tableau_manager.get_or_create_instance(code, troop_index * 2);
  ASSERT_NE(inst, nullptr);
  g_tableau_manager.render_instance(*inst);
  ASSERT_EQ(built.size(), 1u);
  const built_figure& f = built[0];
  EXPECT_EQ(f.request.troop, troop_index);
  EXPECT_EQ(f.request.horse_item, -1);
  EXPECT_EQ(f.request.animation, 4);
  // The sample stands its figures 1.1 units below the camera's middle.
  EXPECT_NEAR(f.placement.origin.y, -1.1f, 1e-5f);
  EXPECT_EQ(f.scale.x, 1.1f);
  EXPECT_EQ(f.scale.z, 1.1f);
  // The troop's skin's skeleton, dressed, held in the first frame of
  // "stand_0" (action 4).
  EXPECT_EQ(f.body, g_skins.skins[static_cast<std::size_t>(t->get_skin())].body_skeleton);
  EXPECT_EQ(f.pose, g_action_table.actions[4].sequences[0].animation);
  EXPECT_GT(f.skinned + f.on_bones, 0);
  // The troop stands on its shadow: the module's shadow mesh, made half
  // transparent (alpha 0.5 packed as 128), at the figure's feet.
  ASSERT_EQ(beside.size(), 1u);
  EXPECT_EQ(beside[0].alpha, 128u);
  EXPECT_EQ(beside[0].vertices, 9u);
  EXPECT_NEAR(beside[0].placement.origin.y, f.placement.origin.y, 1e-5f);
  EXPECT_NEAR(beside[0].placement.origin.x, f.placement.origin.x, 1e-5f);
  // The scenes pushed for the drawing are gone again.
  EXPECT_EQ(g_tableau_manager.current_scene(), nullptr);
}

TEST_F(TableauFigures, AHorseAloneAndTroopsOutsideTheGame) {
  int horse = -1;
  for (std::size_t i = 0; i < g_item_kinds.size() && horse < 0; ++i)
    if (g_item_kinds[i].type() == 1) horse = static_cast<int>(i);
  ASSERT_GE(horse, 0) << "the sample has a horse";

  struct row {
    const char* what;
    std::int32_t troop;
    std::int32_t horse_item;
    bool built;
  };
  const row rows[] = {
      {"the horse item alone", -1, horse, true},
      {"a troop past the table", g_game->troop_count(), -1, false},
      {"a horse item past the table", -1, static_cast<std::int32_t>(g_item_kinds.size()), false},
  };
  for (const row& r : rows) {
    tableau_scene& scene = g_tableau_manager.push_scene();
    tableau_figure_request req;
    req.troop = r.troop;
    req.horse_item = r.horse_item;
    req.animation = 4;
    entity* e = scene.scene.create_entity(strategic_entity_type);
    g_tableau_manager.figure_builder(req, *e);
    const built_figure f = built.back();
    g_tableau_manager.pop_scene();
    EXPECT_EQ(f.body != nullptr, r.built) << r.what;
    if (!r.built) continue;
    EXPECT_TRUE(f.body->name.equals_cstr("skel_horse")) << r.what;
    // The horse's mesh hangs from the root; no rider is made.
    EXPECT_EQ(f.on_bones + f.skinned, 1) << r.what;
    EXPECT_EQ(f.scale.y, tableau_figure_scale) << r.what;
  }
}

// A figure's hair takes the colour made for the path that draws it, as a
// man's in the field does. The sample's face texture keys its hair colours
// at 0xCC and 0x50 grey; a hero coded with hair 0 and hair colour 0 takes
// the first key, 0.8 a channel: packed 0xCC (0.8 x 256 = 204.8) where pixel
// shaders draw, 0xE7 (0.8^(1 / 2.2) x 256 = 231.3) where they do not.
TEST_F(TableauFigures, AFiguresHairColourIsMadeForTheDeviceThatDrawsIt) {
  troop* hero = g_game->find_troop(g_game->player_troop);
  ASSERT_NE(hero, nullptr);
  ASSERT_TRUE(hero->is_hero());
  const skin& s = g_skins.skins[static_cast<std::size_t>(hero->get_skin())];
  ASSERT_FALSE(s.hair_groups.empty());
  const auto kept_face = hero->face_code_1;
  hero->face_code_1 = {1, 0, 0, 0};  // hair 0 (stored one up), hair colour 0
  null_resource_device device;
  g_resource_manager.set_device_hooks(&device);
  for (const auto& [shaders, want] : {std::pair{true, 0xFFCCCCCCu}, std::pair{false, 0xFFE7E7E7u}}) {
    SCOPED_TRACE(shaders ? "pixel shaders" : "no pixel shaders");
    device.caps.pixel_shaders_in_use = shaders;
    tableau_scene& scene = g_tableau_manager.push_scene();
    tableau_figure_request req;
    req.troop = g_game->player_troop;
    req.horse_item = -1;
    req.animation = 4;
    entity* e = scene.scene.create_entity(strategic_entity_type);
    g_tableau_manager.figure_builder(req, *e);
    const auto* figure = dynamic_cast<strategic_entity*>(e);
    ASSERT_NE(figure, nullptr);
    ASSERT_NE(figure->animated_skeleton, nullptr);
    std::vector<std::uint32_t> hair;
    for (const bone_attachment& bone : figure->animated_skeleton->attachments())
      for (const auto& g : bone.lod_groups)
        if (g->name.equals(s.hair_groups[0]->name))
          for (const mesh* m : g->lods[0]) hair.push_back(m->color);
    g_tableau_manager.pop_scene();
    ASSERT_FALSE(hair.empty());
    for (std::uint32_t c : hair) EXPECT_EQ(c, want);
  }
  // The running game's device resources answer again.
  g_resource_manager.set_device_hooks(&g_device_resources.hooks);
  hero->face_code_1 = kept_face;
}

}  // namespace
