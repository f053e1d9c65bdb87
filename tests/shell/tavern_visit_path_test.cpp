// The village's tavern as the program plays it: a room without terrain,
// reached through the village's menu and walked with recorded keys.
#include <gtest/gtest.h>

#include <string>

#include "engine/collision/body_part.h"
#include "engine/resource/mesh.h"
#include "mission/control/wielding.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "mission/records/scene_prop_instance.h"
#include "mission/scene/scene_queries.h"
#include "screens/mission/action_prompt.h"
#include "screens/mission/mission_hud.h"
#include "screens/mission/mission_screen_window.h"
#include "render/entity/entity.h"
#include "render/entity/skeleton_instance.h"
#include "render/scene/light.h"
#include "render/scene/scene_world.h"
#include "render/terrain/terrain_generator.h"
#include "script/dialog/conversation.h"
#include "shell/state/application_hosts.h"
#include "shell/support/village_visit.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

// The tavern is a room without terrain: the scene's interior mesh stands in
// it, its body gives the floor the player walks on (at height 0, the room
// from (12, 12) to (22, 20)), no terrain and no sight-line grid are made,
// and the brazier's trigger lights it as it lights the lane. The farmer the
// menu seats at entry 1 (17, 19) is within talking reach after the walk
// north from entry 0 (17, 13), and the action key opens his talk.
class TavernVisit : public test::village_visit {};

TEST_F(TavernVisit, TheRoomWithoutTerrainIsWalkedToTheFarmersTalk) {
  mission* entered = enter_from_the_village("Step into the tavern");
  ASSERT_NE(entered, nullptr);
  mission& m = *entered;
  ASSERT_NE(m.scene, nullptr);
  EXPECT_EQ(m.ground_grid, nullptr);
  int interior = 0;
  for (const auto* list : {&m.scene->active_entities, &m.scene->pending_entities})
    for (const auto& e : *list)
      for (const auto& mesh_ptr : e->meshes)
        if (mesh_ptr && mesh_ptr->name.equals_cstr("tavern_room")) ++interior;
  EXPECT_EQ(interior, 1);

  const agent* player = m.get_live_agent(m.player_agent);
  const agent* farmer = agent_of_troop(m, "trp_farmer");
  ASSERT_NE(player, nullptr);
  ASSERT_NE(farmer, nullptr);
  EXPECT_NEAR(player->position().x, 17.0f, 0.05f);
  EXPECT_NEAR(player->position().y, 13.0f, 0.05f);
  EXPECT_NEAR(player->position().z, 0.0f, 0.05f);
  EXPECT_NEAR(farmer->position().x, 17.0f, 0.05f);
  EXPECT_NEAR(farmer->position().y, 19.0f, 0.05f);
  const face* floor = nullptr;
  EXPECT_NEAR(find_ground_face(*m.scene, vec3(20.0f, 15.0f, 1.0f), &floor), 0.0f, 1e-4f);
  EXPECT_NE(floor, nullptr);
  // The room's walls (the body's polygons, made faces in the scene) stop a
  // line of sight out of it at x = 22; over them (3 high) it is free.
  const body_part* wall = nullptr;
  EXPECT_EQ(sweep_capsule_against_scene(*m.scene, m.ground_grid, vec3(17.0f, 15.0f, 1.0f), vec3(25.0f, 15.0f, 1.0f),
                                        100.0f, &wall),
            0);
  ASSERT_NE(wall, nullptr);
  EXPECT_NEAR(wall->get_bounding_min().x, 22.0f, 1e-4f);
  EXPECT_EQ(sweep_capsule_against_scene(*m.scene, m.ground_grid, vec3(17.0f, 15.0f, 4.0f), vec3(25.0f, 15.0f, 4.0f),
                                        100.0f, nullptr),
            1);

  const scene_prop_instance* brazier = nullptr;
  for (const scene_prop_instance& p : m.scene_prop_instances)
    if (p.kind == prop_kind_object && p.name.equals_cstr("spr_brazier")) brazier = &p;
  ASSERT_NE(brazier, nullptr);
  const vec3 over = brazier->current_frame.origin + vec3(0.0f, 0.0f, 1.15f);
  EXPECT_NEAR(over.z, 1.15f, 1e-4f);
  int lit = 0;
  for (const auto& l : m.scene->lights)
    if ((l->position - over).length() <= 1e-3f) ++lit;
  EXPECT_EQ(lit, 1);

  auto* screen = dynamic_cast<mission_screen_window*>(g_window_manager.top());
  ASSERT_NE(screen, nullptr);
  walk_until_in_reach(*screen);
  ASSERT_EQ(screen->state.prompt_in_range, 1);
  EXPECT_EQ(screen->state.prompt, prompt_kind::talk);
  EXPECT_EQ(screen->state.prompt_target, farmer->index);
  // The talk starts in first-person view, the player's body drawn in the
  // reflection alone (0x2000) ...
  const std::int32_t view_before = g_first_person_view;
  g_first_person_view = 1;
  update_player_body_visibility(m);
  frame();
  ASSERT_NE(player->agent_entity, nullptr);
  ASSERT_NE(player->agent_entity->animated_skeleton, nullptr);
  const skeleton_instance& pose = *player->agent_entity->animated_skeleton;
  ASSERT_FALSE(pose.skinned_meshes.empty());
  EXPECT_EQ(pose.skinned_meshes.front()->visibility_mask, 0x2000u);
  press_action_key();
  EXPECT_EQ(g_window_manager.top_id(), window_id::conversation);
  EXPECT_EQ(g_conversation.partner_troop, farmer->troop);
  // ... and the talk's camera, outside his head, sees all of him.
  frame();
  for (const std::unique_ptr<mesh>& worn : pose.skinned_meshes) EXPECT_EQ(worn->visibility_mask, 0xFFFFu);
  g_first_person_view = view_before;
}

}  // namespace
