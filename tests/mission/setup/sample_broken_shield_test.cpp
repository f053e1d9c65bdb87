// In the sample module's field battle, fought by the game's own fighters, a
// round shield worn out by the blows it stops breaks off the arm, and its
// remains fall from where it broke onto the ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "../support/sample_game.h"
#include "engine/core/random.h"
#include "mission/ai/module_battle.h"
#include "mission/combat/combat_actors.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "mission/records/scene_prop_instance.h"
#include "module/loading/game.h"
#include "module/records/item_kind.h"
#include "render/entity/entity.h"
#include "render/scene/dynamic_entity.h"
#include "render/scene/scene_world.h"
#include "render/terrain/terrain_generator.h"

namespace hm {
namespace {

int troop(const char* id) {
  for (int i = 0; i < g_game->troop_count(); ++i) {
    if (g_game->troops[static_cast<std::size_t>(i)].id.equals_cstr(id)) return i;
  }
  return -1;
}

const scene_prop_instance* shield_remains(const mission& m) {
  for (const scene_prop_instance& p : m.scene_prop_instances) {
    if (p.kind == prop_kind_shield) return &p;
  }
  return nullptr;
}

TEST(SampleBrokenShield, BlowsWearTheShieldOutAndItsRemainsFallOntoTheGround) {
  test::sample_game& sample = test::the_sample();
  module_battle battle(*g_game, sample.campaign->state);
  module_battle_setup setup;
  setup.template_index = find_mission_template("field_battle");
  setup.scene_index = find_scene(*g_game, "scn_field_battle");
  // Swordsmen against swordsmen: every man carries a round shield (200 hit
  // points, resistance 10) and strikes at men who carry one.
  const int swordsman = troop("trp_swordsman");
  ASSERT_GE(swordsman, 0);
  setup.friends = {{swordsman, 8}};
  setup.enemies = {{swordsman, 8}};
  // A draw in which blows land on the shields before either side is beaten
  // (with seed 3 this fight ends after 8 stopped blows, none breaking one).
  random_seed(1);
  ASSERT_TRUE(battle.start(setup));
  mission& m = battle.the_mission();
  // The shields come to this fight worn by an earlier one: 40 of their 200
  // hit points are left, a few blows' worth.
  constexpr int left = 40;
  for_each_live_agent(m.agents, [&](agent& a) {
    const item_kind* k = item_kind_of(a.equipment[1]);
    if (!a.is_horse() && k != nullptr && k->type() == item_type::shield) a.equipment[1].set_hit_points(left);
  });

  // Each shield's hit points as the blows wear them, until one gives way.
  std::map<int, std::vector<int>> worn;
  const auto note_shields = [&] {
    for_each_live_agent(m.agents, [&](agent& a) {
      if (a.is_horse()) return;
      const item& it = a.equipment[1];
      const item_kind* k = item_kind_of(it);
      if (k == nullptr || k->type() != item_type::shield) return;
      std::vector<int>& seen = worn[a.index];
      if (seen.empty() || seen.back() != it.hit_points()) seen.push_back(it.hit_points());
    });
  };
  note_shields();
  while (shield_remains(m) == nullptr && battle.winner() < 0 && battle.seconds() < 600.0) {
    battle.frame();
    note_shields();
  }
  const scene_prop_instance* remains = shield_remains(m);
  ASSERT_NE(remains, nullptr) << "no shield broke in " << battle.seconds() << " s; " << m.shield_blocks
                              << " blows stopped";

  // Its bearer holds nothing on his arm now; his shield went from what it
  // had left to none, blow by blow.
  const agent* bearer = nullptr;
  for_each_live_agent(m.agents, [&](agent& a) {
    if (!a.is_horse() && a.equipment[1].kind == remains->id && a.equipment[1].hit_points() == 0) bearer = &a;
  });
  ASSERT_NE(bearer, nullptr);
  EXPECT_EQ(bearer->wielded_slots[1], -1);
  const std::vector<int>& seen = worn[bearer->index];
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front(), left);
  EXPECT_EQ(seen.back(), 0);
  EXPECT_TRUE(std::is_sorted(seen.rbegin(), seen.rend()));

  // The remains are a shield prop of the same item with a tumbling body of
  // its own in the battle's scene.
  ASSERT_NE(remains->second_entity, nullptr);
  ASSERT_EQ(remains->second_entity->get_type_id(), dynamic_entity_type);
  auto& pieces = static_cast<dynamic_entity&>(*remains->second_entity);
  EXPECT_EQ(pieces.owner, m.scene.get());
  const float broke_at = pieces.frame.origin.z;
  battle.frame();

  // They fall from where the shield broke onto the ground and stay on it:
  // within three seconds they lie on the ground under them, and for the
  // seven after they neither sink into it nor leave it (on a slope they may
  // slide, or tumble over an edge: the shield's farthest corner, (0.19,
  // 0.39, -0.07) in its mesh, lies sqrt(0.19^2 + 0.39^2 + 0.07^2) = 0.439 m
  // from its origin, as high as the origin stands while it rests on a
  // corner).
  constexpr float reach = 0.44f;
  float lowest = broke_at;
  for (int i = 0; i < 180; ++i) {
    battle.frame();
    lowest = std::min(lowest, pieces.frame.origin.z);
  }
  EXPECT_LT(lowest, broke_at - 0.3f);
  for (int i = 0; i < 420; ++i) {
    battle.frame();
    const float ground = g_terrain_generator.sample_height(pieces.frame.origin).z;
    ASSERT_NEAR(pieces.frame.origin.z, ground, reach) << "after " << 3.0f + static_cast<float>(i) / 60.0f << " s";
  }
}

}  // namespace
}  // namespace hm
