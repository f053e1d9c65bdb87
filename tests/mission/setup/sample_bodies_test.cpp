// Bodies in the sample module's field battle beyond the corpse limit: the
// oldest fade out and leave the scene, the newest stay where they fell.
#include <gtest/gtest.h>

#include <vector>

#include "../support/sample_battle.h"
#include "../support/sample_game.h"
#include "engine/settings/game_options.h"
#include "mission/combat/blows.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "module/loading/game.h"
#include "render/entity/entity.h"
#include "render/scene/scene_world.h"

namespace hm {
namespace {

// The options window's choices, put back when the test ends.
struct corpse_and_ragdoll_choices {
  corpse_and_ragdoll_choices(int corpses, int ragdolls)
      : corpses_before(g_game_options.corpses_level), ragdolls_before(g_game_options.ragdolls_level) {
    g_game_options.set_corpses_level(corpses);
    g_game_options.set_ragdolls_level(ragdolls);
  }
  ~corpse_and_ragdoll_choices() {
    g_game_options.set_corpses_level(corpses_before);
    g_game_options.set_ragdolls_level(ragdolls_before);
  }
  int corpses_before;
  int ragdolls_before;
};

TEST(SampleBodies, BodiesBeyondTheCorpseLimitFadeOutOldestFirst) {
  // "Corpses" at its second choice keeps five; no ragdolls, so every body
  // lies in its death animation and freezes three seconds after it fell.
  const corpse_and_ragdoll_choices choices(1, 0);
  ASSERT_EQ(g_game_options.corpse_limit, 5);
  test::sample_game& sample = test::the_sample();
  game& g = *g_game;
  const int looter = test::index_of_troop(g, "trp_looter");
  test::posed_mission battle;
  mission& m = battle.m;
  ASSERT_TRUE(test::start_sample_field_battle(m, battle.start, g, sample.campaign->state));

  // The player fells the ten looters with one blow each, in the same frame.
  std::vector<int> looters;
  for_each_live_agent(m.agents, [&](agent& a) {
    if (a.troop != looter) return;
    looters.push_back(a.index);
    blow b;
    b.attacker = m.player_agent;
    b.hit_position = a.position() + vec3(0.0f, 0.0f, 1.2f);
    b.raw_damage = b.damage = 500.0f;
    queue_armored_blow(a, b);
  });
  ASSERT_EQ(looters.size(), 10u);
  constexpr float step = 1.0f / 20.0f;
  m.frame(step, true);
  for (const int i : looters) ASSERT_EQ(m.get_agent(i)->state, agent_state_dead) << i;

  // Three seconds on they freeze, in the frame's order: the list takes all
  // ten, and the five that joined it first start to fade.
  for (int i = 0; i < 62; ++i) m.frame(step, true);
  ASSERT_EQ(m.corpses.size(), 5u);
  for (std::size_t k = 0; k < looters.size(); ++k) {
    const agent& a = *m.get_agent(looters[k]);
    EXPECT_NE(a.body_frozen, 0) << k;
    EXPECT_EQ(a.presence, k < 5 ? agent_presence_fading : agent_presence_lying) << k;
  }
  for (std::size_t k = 5; k < looters.size(); ++k) EXPECT_EQ(m.corpses[k - 5], looters[k]);

  // Half way through the fade they are half seen.
  for (int i = 0; i < 30; ++i) m.frame(step, true);
  for (std::size_t k = 0; k < 5; ++k) EXPECT_NEAR(m.get_agent(looters[k])->fade_alpha, 0.5f, 0.05f) << k;

  // After three seconds of fading they are gone from the scene; the five
  // newest lie on.
  for (int i = 0; i < 32; ++i) m.frame(step, true);
  for (std::size_t k = 0; k < looters.size(); ++k) {
    const agent& a = *m.get_agent(looters[k]);
    EXPECT_EQ(a.state, agent_state_dead) << k;
    if (k < 5) {
      EXPECT_EQ(a.presence, agent_presence_removed) << k;
      EXPECT_TRUE(a.agent_entity == nullptr || m.scene->find_entity(a.agent_entity->id) == nullptr) << k;
    } else {
      EXPECT_EQ(a.presence, agent_presence_lying) << k;
      ASSERT_NE(a.agent_entity, nullptr) << k;
      EXPECT_NE(m.scene->find_entity(a.agent_entity->id), nullptr) << k;
      EXPECT_FLOAT_EQ(a.fade_alpha, 1.0f) << k;
    }
  }
}

}  // namespace
}  // namespace hm
