// The world map's frame around its campaign time, in the started game: the
// map scene's entities step with the frame, its light eases and its water
// flows, and a map whose time is frozen stands still in all of them.
#include <gtest/gtest.h>

#include <memory>

#include "campaign/game/campaign_game.h"
#include "engine/core/math.h"
#include "engine/resource/mesh.h"
#include "render/entity/entity.h"
#include "render/scene/light.h"
#include "render/scene/scene_world.h"
#include "screens/mission/scene_edit_mode.h"
#include "shell/support/started_game.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

using MapFrame = test::started_game;

bool is_active(const scene_world& s, const entity* e) {
  for (const auto& a : s.active_entities)
    if (a.get() == e) return true;
  return false;
}

const mesh* first_water_mesh(const map_scene& scene) {
  for (const auto& flow : scene.water_meshes)
    if (!flow.empty()) return flow.front();
  return nullptr;
}

// The scene editor beneath the game, recording what the game asks of it.
class recording_edit_mode final : public scene_edit_mode {
 public:
  void enter(mission&, edit_mode_view&) override {}
  void frame(mission&, edit_mode_view&) override {}
  void leave(mission&, edit_mode_view&) override {}
  bool ask_about_unsaved_edits(mission&, edit_mode_view&) override { return false; }
  bool save(mission&) override { return true; }
  void update_dialog() override {}
  void close_dialog() override {}
  bool editing() const override { return false; }
  void forget_selection() override { ++forgotten; }
  int forgotten = 0;
};

// Each build of the map empties the scene editor's selection: what it named
// lay in the scene the player left.
TEST_F(MapFrame, BuildingTheMapEmptiesTheSceneEditorsSelection) {
  recording_edit_mode editor;
  scene_edit_mode* before = app->scene_editor;
  app->scene_editor = &editor;
  g_window_manager.set_window(window_id::world_map);
  frame();
  EXPECT_EQ(editor.forgotten, 1);
  g_window_manager.set_window(window_id::world_map);
  EXPECT_EQ(editor.forgotten, 2);
  app->scene_editor = before;
}

TEST_F(MapFrame, AFrozenMapStandsStillAndARunningOneStepsItsScene) {
  g_window_manager.set_window(window_id::world_map);
  frame();
  ASSERT_EQ(g_window_manager.top_id(), window_id::world_map);
  campaign_game* c = app->campaign();
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->scene.scene, nullptr);
  ASSERT_NE(c->scene.sun_light, nullptr);
  scene_world& s = *c->scene.scene;
  const mesh* water = first_water_mesh(c->scene);
  ASSERT_NE(water, nullptr);

  // An entity put into the map scene after its build, and a light far off
  // what the hour asks for.
  entity* late = s.create_entity(strategic_entity_type);
  ASSERT_NE(late, nullptr);
  ASSERT_FALSE(is_active(s, late));
  c->scene.sun_light->colour = color{0.0f, 0.0f, 0.0f, 1.0f};
  const float u = water->texture_offset[0];
  const float v = water->texture_offset[1];

  c->time.time_frozen = 1;
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_FALSE(is_active(s, late));
  EXPECT_EQ(c->scene.sun_light->colour.r, 0.0f);
  EXPECT_EQ(water->texture_offset[0], u);
  EXPECT_EQ(water->texture_offset[1], v);

  c->time.time_frozen = 0;
  frame();
  // The scene stepped: the late entity is one of its own now.
  EXPECT_TRUE(is_active(s, late));
  // The sun eased towards the hour's colour, and the water flowed on.
  EXPECT_GT(c->scene.sun_light->colour.r, 0.0f);
  EXPECT_TRUE(water->texture_offset[0] != u || water->texture_offset[1] != v);
}

}  // namespace
