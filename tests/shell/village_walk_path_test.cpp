// The village's lane as the program plays it: reached through the town's and
// the village's menus, set up by the dispatcher, walked with recorded keys,
// the screen's own host answering the action key.
#include <gtest/gtest.h>

#include <string>

#include "engine/resource/mesh.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "mission/records/scene_prop_instance.h"
#include "mission/scene/scene_queries.h"
#include "screens/mission/action_prompt.h"
#include "screens/mission/mission_screen_window.h"
#include "render/entity/entity.h"
#include "render/scene/light.h"
#include "render/scene/scene_world.h"
#include "render/terrain/terrain_generator.h"
#include "script/dialog/conversation.h"
#include "shell/state/application_hosts.h"
#include "shell/support/village_visit.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class VillageWalk : public test::village_visit {};

// The lane's scene record is outdoors: it gets ground from its terrain code,
// and the scene's pine and two bushes are items of that terrain's flora (no
// entities of their own). The template puts the player on foot at entry 0
// (38, 33) and the merchant, named by the menu's scene slot, on foot at entry
// 1 (38, 39), on a team neutral to the player's. The brazier's creation
// trigger lights it: colour (1.0, 0.55, 0.2), 1.15 above its foot. Walking
// north brings the merchant within talking reach (below 3.5 from the eye
// ray's start), and the action key opens his talk over the lane.
TEST_F(VillageWalk, TheLaneIsWalkedToTheMerchantsTalk) {
  mission* entered = enter_from_the_village("Walk through the village");
  ASSERT_NE(entered, nullptr);
  mission& m = *entered;

  const agent* player = m.get_live_agent(m.player_agent);
  const agent* merchant = agent_of_troop(m, "trp_merchant");
  ASSERT_NE(player, nullptr);
  ASSERT_NE(merchant, nullptr);
  EXPECT_LT(player->mount, 0);
  EXPECT_LT(merchant->mount, 0);
  EXPECT_NEAR(player->position().x, 38.0f, 0.05f);
  EXPECT_NEAR(player->position().y, 33.0f, 0.05f);
  EXPECT_NEAR(merchant->position().x, 38.0f, 0.05f);
  EXPECT_NEAR(merchant->position().y, 39.0f, 0.05f);
  EXPECT_EQ(player->team, 0);
  EXPECT_EQ(merchant->team, 2);
  EXPECT_EQ(m.team_relation(player->team, merchant->team), 0);
  EXPECT_NE(m.ground_grid, nullptr);

  EXPECT_EQ(g_terrain_generator.placed_items[1].count(), 1);
  EXPECT_EQ(g_terrain_generator.placed_items[0].count(), 2);
  const scene_prop_instance* brazier = nullptr;
  const scene_prop_instance* door = nullptr;
  for (const scene_prop_instance& p : m.scene_prop_instances) {
    if (p.kind == prop_kind_flora) {
      EXPECT_EQ(p.entity, nullptr);
    }
    if (p.kind == prop_kind_object && p.name.equals_cstr("spr_brazier")) brazier = &p;
    if (p.kind == prop_kind_passage) door = &p;
  }
  ASSERT_NE(brazier, nullptr);
  // The tavern's door at (36, 37) links the menu's third item ("Step into
  // the tavern") and leads to the first entry; the module's doorway body
  // was found for it, without which the prompt could not see it.
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->variation_2, 2);
  EXPECT_EQ(door->variation, 0);
  EXPECT_NEAR(door->current_frame.origin.x, 36.0f, 0.01f);
  EXPECT_NEAR(door->current_frame.origin.y, 37.0f, 0.01f);
  ASSERT_NE(door->entity, nullptr);
  EXPECT_NE(door->entity->body, nullptr);
  EXPECT_TRUE(door->entity->meshes.empty());
  ASSERT_NE(m.scene, nullptr);
  const vec3 over = brazier->current_frame.origin + vec3(0.0f, 0.0f, 1.15f);
  int lit = 0;
  for (const auto& l : m.scene->lights) {
    if ((l->position - over).length() > 1e-3f) continue;
    ++lit;
    EXPECT_NEAR(l->colour.r, 1.0f, 1e-5f);
    EXPECT_NEAR(l->colour.g, 0.55f, 1e-5f);
    EXPECT_NEAR(l->colour.b, 0.2f, 1e-5f);
  }
  EXPECT_EQ(lit, 1);

  auto* screen = dynamic_cast<mission_screen_window*>(g_window_manager.top());
  ASSERT_NE(screen, nullptr);
  // Six paces away the prompt names him but cannot act yet.
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(screen->state.prompt, prompt_kind::talk);
  EXPECT_EQ(screen->state.prompt_target, merchant->index);
  EXPECT_EQ(screen->state.prompt_in_range, 0);
  walk_until_in_reach(*screen);
  ASSERT_EQ(screen->state.prompt_in_range, 1);
  EXPECT_EQ(screen->state.prompt_target, merchant->index);
  EXPECT_GT(player->position().y, 34.0f);
  EXPECT_LT(player->position().y, merchant->position().y);

  press_action_key();
  EXPECT_EQ(g_window_manager.top_id(), window_id::conversation);
  EXPECT_EQ(g_conversation.partner_agent, merchant->index);
  EXPECT_EQ(g_conversation.partner_troop, merchant->troop);
  EXPECT_EQ(app->state_hosts->words.conversation_troop, merchant->troop);
}

}  // namespace
