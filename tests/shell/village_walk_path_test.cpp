// The village's lane as the program plays it: reached through the town's and
// the village's menus, set up by the dispatcher, walked with recorded keys,
// the screen's own host answering the action key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "campaign/save/save_slots.h"
#include "engine/resource/mesh.h"
#include "engine/settings/key_bindings.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "mission/records/scene_prop_instance.h"
#include "mission/scene/scene_queries.h"
#include "module/base/module_paths.h"
#include "screens/mission/action_prompt.h"
#include "screens/mission/mission_screen_window.h"
#include "render/entity/entity.h"
#include "render/scene/light.h"
#include "render/scene/scene_world.h"
#include "render/terrain/terrain_generator.h"
#include "script/dialog/conversation.h"
#include "shell/state/application_hosts.h"
#include "shell/support/village_visit.h"
#include "widgets/widget/ui_manager.h"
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

// The lane's cottages: the tavern's house behind its door (33.7, 37), its
// front facing east, and three small cottages, across the lane at (49,
// 31.5) facing west, north-east at (50.5, 44) and north-west at (29.5,
// 47.5). Each is an object of its kind standing on the lane's ground, its
// mesh drawn and its walls' body in the scene. The player, turned from the
// foot of the lane (38, 33) towards the west wall of the cottage across it
// (x 47, y 29 to 34) and walking at it for five seconds, comes up to the
// wall and stops there: within a metre of it, never past it.
TEST_F(VillageWalk, TheLanesCottagesStandOnItsGroundWithWallsNobodyWalksThrough) {
  new_game();
  mission* entered = enter_from_the_village("Walk through the village");
  ASSERT_NE(entered, nullptr);
  mission& m = *entered;
  struct standing {
    const char* kind;
    const char* mesh_name;
    float x, y, heading;
  };
  const standing houses[] = {{"spr_tavern_house", "tavern_house", 33.7f, 37.0f, 90.0f},
                             {"spr_cottage_a", "cottage_a", 49.0f, 31.5f, 270.0f},
                             {"spr_cottage_a", "cottage_a", 50.5f, 44.0f, 225.0f},
                             {"spr_cottage_a", "cottage_a", 29.5f, 47.5f, 135.0f}};
  for (const standing& h : houses) {
    SCOPED_TRACE(std::string(h.kind) + " at " + std::to_string(h.x) + ", " + std::to_string(h.y));
    const scene_prop_instance* found = nullptr;
    for (const scene_prop_instance& p : m.scene_prop_instances)
      if (p.kind == prop_kind_object && p.name.equals_cstr(h.kind) &&
          std::abs(p.current_frame.origin.x - h.x) < 0.01f && std::abs(p.current_frame.origin.y - h.y) < 0.01f)
        found = &p;
    ASSERT_NE(found, nullptr);
    // Facing its heading: 0 north (+y), 90 east (+x).
    const float a = h.heading * 3.14159265f / 180.0f;
    EXPECT_NEAR(found->current_frame.rot.f.x, std::sin(a), 1e-3f);
    EXPECT_NEAR(found->current_frame.rot.f.y, std::cos(a), 1e-3f);
    float ground = 0.0f;
    ASSERT_TRUE(m.services().ground_height(m, found->current_frame.origin + vec3(0.0f, 0.0f, 5.0f), ground));
    EXPECT_NEAR(found->current_frame.origin.z, ground, 0.05f);
    ASSERT_NE(found->entity, nullptr);
    ASSERT_EQ(found->entity->meshes.size(), 1u);
    EXPECT_TRUE(found->entity->meshes[0]->name.equals_cstr(h.mesh_name));
    EXPECT_NE(found->entity->body, nullptr);
  }

  agent* player = m.get_live_agent(m.player_agent);
  ASSERT_NE(player, nullptr);
  // Turned to the right with the mouse until he faces the middle of the
  // wall, (47, 31.5).
  const vec3 at(47.0f, 31.5f, 0.0f);
  // The camera turns with the mouse (it looks down its third axis), and the
  // man walks the way it looks.
  const auto facing = [&] {
    vec3 to = at - player->position();
    to.z = 0.0f;
    vec3 f = -m.view_effects.camera_frame.rot.u;
    f.z = 0.0f;
    return dot_product(get_normalized(to), get_normalized(f));
  };
  std::string turn;
  for (std::uint32_t f = app->frame_counter + 1; f < app->frame_counter + 600; ++f)
    turn += std::to_string(f) + " move 8 0\n";
  install(turn);
  for (int i = 0; i < 598 && facing() < 0.999f; ++i) frame();
  app->use_recorded_input(nullptr);
  ASSERT_GT(facing(), 0.995f);
  const std::uint32_t now = app->frame_counter;
  install(key(now + 1, 17, "down") + key(now + 250, 17, "up"));
  float furthest = 0.0f;
  for (int i = 0; i < 260; ++i) {
    frame();
    furthest = std::max(furthest, player->position().x);
  }
  app->use_recorded_input(nullptr);
  EXPECT_GT(furthest, 46.0f) << "he never came up to the wall";
  EXPECT_LT(furthest, 47.0f) << "he walked into the cottage";
  EXPECT_LT(player->position().x, 47.0f);
}

// The quick save key in the lane (a visit, no battle, saving not blocked)
// saves as it does on the map: "Quick saving..." goes to the message log,
// then the save's own report, and the game lies in a slot.
TEST_F(VillageWalk, TheQuickSaveKeyInTheLaneSaysItSavesAndSaves) {
  new_game();
  mission* entered = enter_from_the_village("Walk through the village");
  ASSERT_NE(entered, nullptr);
  const std::size_t lines = g_ui_manager.messages.log_history.size();
  const int f12 = g_key_bindings.keys[36][0];
  ASSERT_GE(f12, 0);
  const std::uint32_t now = app->frame_counter;
  install(key(now + 1, f12, "down") + key(now + 2, f12, "up"));
  frame();
  frame();
  frame();
  app->use_recorded_input(nullptr);
  g_ui_manager.flush_pending_messages();
  std::vector<std::string> said;
  for (std::size_t i = lines; i < g_ui_manager.messages.log_history.size(); ++i)
    said.emplace_back(g_ui_manager.messages.log_history[i].view());
  EXPECT_EQ(said, (std::vector<std::string>{"Quick saving...", "Game saved successfully."}));
  EXPECT_GE(latest_save_slot(module_name().view()), 0);
  EXPECT_EQ(g_window_manager.top_id(), window_id::mission_screen);
}

}  // namespace
