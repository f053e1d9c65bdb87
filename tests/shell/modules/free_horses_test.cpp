// A module of the tests' own (tests/modules/free_horses/) played by the
// running game: the sample with the horseman (a mounted-only troop, riding 2)
// brought to the field without his horse, and two spare horses in the
// player's party (a troop whose kind word makes it a horse). The horses stand
// free beside the player. battle_free_horses.txt takes the first menu's
// battle, chooses everyone, tells them to hold this position and gives the
// dismount-or-mount order twice: "Everyone, dismount!", then "Everyone, mount
// your horses!".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "mission/ai/ai_behaviour.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "module/troops/troop.h"
#include "script/host/skill_ids.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class FreeHorsesModule : public test::recorded_outcome {
 protected:
  static void SetUpTestSuite() { start_game("free_horses"); }
};

constexpr int horseman_troop = 6;

float flat_distance(const vec3& a, const vec3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Told to mount, a man on foot whose troop is mounted-only looks for the
// nearest horse standing free (no rider, in play, a difficulty his riding
// can handle) within 60 m, walks to its flank and gets on. Which one he takes
// is worked from where the free horses stood when he chose; then he sits on
// that horse, its rider.
TEST_F(FreeHorsesModule, TheUnhorsedHorsemanTakesTheNearestFreeHorseAndSitsOnIt) {
  int horseman = -1;
  int chosen = -1;
  int nearest = -1;
  std::vector<float> distances;
  bool chose_before_the_order = false;
  int seated_frames = 0;
  float seated_gap = 1e9f;
  ASSERT_TRUE(replay("battle_free_horses.txt", [&] {
    if (g_window_manager.top_id() != window_id::mission_screen || current_mission == nullptr) return;
    const mission& m = *current_mission;
    if (horseman < 0)
      for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i))
        if (m.get_agent(i)->kind == agent_kind_human && m.get_agent(i)->troop == horseman_troop) horseman = i;
    const agent* man = m.get_live_agent(horseman);
    if (man == nullptr) return;
    if (chosen < 0 && man->ai.mode == ai_mode_mount) {
      chosen = man->ai.target;
      chose_before_the_order = m.teams[0].groups[0].mount_order != 1;
      const troop* t = g_game->find_troop(horseman_troop);
      float best = 60.0f;
      for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
        const agent* h = m.get_agent(i);
        if (!h->is_horse() || h->rider >= 0 || h->presence != agent_presence_active ||
            h->own_horse_item().get_difficulty() > t->get_skill_level(skill_riding))
          continue;
        const float d = (h->position() - man->position()).length();
        distances.push_back(d);
        if (d < best) {
          best = d;
          nearest = i;
        }
      }
    }
    if (chosen >= 0 && man->mount == chosen) {
      const agent* horse = m.get_agent(chosen);
      if (horse->rider == horseman) {
        ++seated_frames;
        seated_gap = std::min(seated_gap, flat_distance(horse->position(), man->position()));
      }
    }
  }));
  ASSERT_GE(horseman, 0);
  ASSERT_GE(chosen, 0) << "he never went for a horse";
  EXPECT_FALSE(chose_before_the_order);
  // Both spare horses stood free, at different distances.
  ASSERT_EQ(distances.size(), 2u);
  EXPECT_GT(std::fabs(distances[0] - distances[1]), 0.2f);
  EXPECT_EQ(chosen, nearest);
  EXPECT_GT(seated_frames, 50) << "he never got on it";
  EXPECT_LT(seated_gap, 0.05f);
}

}  // namespace
