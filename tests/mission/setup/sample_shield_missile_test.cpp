// An arrow meeting the shield the player holds up in the sample module's
// field battle: the shield stops it and wears, and the arrow stays in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../support/sample_battle.h"
#include "../support/sample_game.h"
#include "mission/combat/combat_actors.h"
#include "mission/control/weapon_choice.h"
#include "mission/missile/missile_launch.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "module/loading/game.h"
#include "module/records/item_kind.h"
#include "render/entity/entity.h"
#include "render/entity/skeleton_instance.h"
#include "engine/resource/lod_mesh_group.h"
#include "engine/resource/mesh.h"

namespace hm {
namespace {

constexpr int shield_hand = 1;
constexpr int arm_bone = 12;

TEST(SampleShieldMissile, AnArrowStruckIntoTheHeldShieldStaysInIt) {
  test::sample_game& sample = test::the_sample();
  game& g = *g_game;
  const int looter = test::index_of_troop(g, "trp_looter");
  test::posed_mission battle;
  mission& m = battle.m;
  ASSERT_TRUE(test::start_sample_field_battle_at_war(m, battle.start, g, sample.campaign->state));
  // A swordsman on foot takes his sword and shield in hand and is given
  // the player's controls.
  const int swordsman = test::index_of_troop(g, "trp_swordsman");
  agent* defender = nullptr;
  for_each_live_agent(m.agents, [&](agent& a) {
    if (defender == nullptr && a.troop == swordsman && a.mount < 0 && a.index != m.player_agent) defender = &a;
  });
  ASSERT_NE(defender, nullptr);
  agent& player = *defender;
  wield_weapon_class(m, player, weapon_class_melee);
  m.player_agent = player.index;
  const int shield_slot = player.wielded_slots[shield_hand];
  ASSERT_GE(shield_slot, 0) << "the swordsman bears a shield";
  const int shield_before = player.equipment[static_cast<std::size_t>(shield_slot)].hit_points();
  const float health_before = player.hit_points;

  // A looter takes up a bow.
  agent* shooter = nullptr;
  for_each_live_agent(m.agents, [&](agent& a) {
    if (shooter == nullptr && a.troop == looter) shooter = &a;
  });
  ASSERT_NE(shooter, nullptr);
  ASSERT_TRUE(test::arm_with_hunting_bow(m, *shooter));
  const item hunting_bow = shooter->equipment[2];
  const item quiver = shooter->equipment[3];

  // He turns to him and holds his shield up, as the player's keys would.
  player.controller = agent_controller_player;
  constexpr float step = 1.0f / 30.0f;
  vec3 towards;
  for (int i = 0; i < 45; ++i) {
    towards = shooter->position() - player.position();
    towards.z = 0.0f;
    towards.normalize();
    player.input.set_direction(towards);
    player.input.action_flags = input_bit::defend_held;
    m.frame(step, true);
  }
  // A shield blocks what comes from within some 66 degrees of where he faces.
  ASSERT_GT(dot_product(player.forward(), towards), 0.6f) << "he faces the shooter";

  // An arrow on its way to his shield, from two metres, at the height of
  // the arm that holds it.
  const frame arm = agent_bone_world_frame(player, arm_bone);
  const vec3 at = vec3(player.position().x, player.position().y, arm.origin.z) + towards * 2.0f;
  const int shot = add_missile(m, at, -towards, hunting_bow, quiver, shooter->index);
  ASSERT_GE(shot, 0);
  const int blocks_before = m.shield_blocks;
  for (int i = 0; i < 30; ++i) {
    player.input.set_direction(towards);
    player.input.action_flags = input_bit::defend_held;
    m.frame(step, true);
  }

  EXPECT_EQ(m.shield_blocks, blocks_before + 1);
  EXPECT_FLOAT_EQ(player.hit_points, health_before);
  EXPECT_LT(player.equipment[static_cast<std::size_t>(shield_slot)].hit_points(), shield_before);
  // The arrow stays, in the group of arrows his shield carries, drawn on
  // the shield: its head within 0.19 (and a little jitter) of the point
  // (0, 0.23) of the shield bone's plane and a few centimetres off it.
  lod_mesh_group* arrows = player.shield_missiles[static_cast<std::size_t>(shield_slot)];
  ASSERT_NE(arrows, nullptr);
  ASSERT_FALSE(arrows->lods[0].empty());
  ASSERT_NE(arrows->lods[0][0], nullptr);
  ASSERT_FALSE(arrows->lods[0][0]->get_vertices().empty());
  EXPECT_EQ(arrows->visibility_mask, 0xFFFFu);
  const skeleton_instance& k = *player.agent_entity->animated_skeleton;
  int hung_on = -1;
  for (int b = 0; b < static_cast<int>(k.attachments().size()); ++b)
    for (const auto& g : k.attachments()[static_cast<std::size_t>(b)].lod_groups)
      if (g.get() == arrows) hung_on = b;
  ASSERT_GE(hung_on, 0);
  const frame drawn_by = agent_bone_world_frame(player, hung_on).transform_frame_to_global(arrows->group_frame);
  const frame shield = agent_bone_world_frame(player, arm_bone);
  float nearest = 1e9f;
  for (const auto& point : arrows->lods[0][0]->get_points()) {
    const vec3 on_shield = shield.transform_point_to_local(drawn_by.transform_point_to_global(point.position));
    nearest = std::min(nearest, (on_shield - vec3(0.0f, 0.23f, 0.0f)).length());
  }
  EXPECT_LT(nearest, 0.25f);
}

}  // namespace
}  // namespace hm
