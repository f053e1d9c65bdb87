// Where the missiles of a recorded battle end, played in this process as a
// headless run plays it: every one in the ground, in a body or a shield, or
// gone; none left standing in the air over the ground it missed.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "mission/records/missile.h"
#include "mission/records/mission.h"
#include "mission/records/mission_services.h"
#include "module/records/item_kind.h"
#include "render/entity/entity.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class RecordedMissiles : public test::recorded_outcome {};

// How far a resting missile's tip may stand from the ground under it: it is
// pushed 2 cm in, and the ground under a sloping face's edge may lie a
// little off the face the missile met.
constexpr float tip_to_ground = 0.2f;

struct missile_end {
  std::int32_t state = missile_flying;
  vec3 tip;
  float ground = 0.0f;
  bool has_ground = false;
  bool keeps_entity = false;
  const entity* shown = nullptr;
  vec3 shown_at;
};

// The first menu's battle, watched from among the player's men: the two
// crossbowmen shoot at the band as it comes over the rising ground, and the
// bolts that miss strike the hillside nearly level. Each missile is looked
// at when it leaves its flight: a bolt in the ground stands with its tip at
// the ground where it went in (not moved back along its flight to where a
// level plane at that height meets it, in the air over lower ground); one
// that struck a man or a shield has no entity of its own left; and a stuck
// bolt's entity stays where it came to rest, as the mission keeps it.
TEST_F(RecordedMissiles, EveryBoltOfTheFirstMenusBattleEndsInTheGroundInABodyOrAShield) {
  std::map<std::pair<int, std::int32_t>, missile_end> ends;
  std::map<std::pair<int, std::int32_t>, int> flying_frames;
  int longest_flight = 0;
  ASSERT_TRUE(replay("battle_crossbow_bolts.txt", [&] {
    if (g_window_manager.top_id() != window_id::mission_screen || !current_mission) return;
    mission& m = *current_mission;
    for (int slot = m.first_live_missile(); slot < m.missiles.count(); slot = m.missiles.next_live(slot)) {
      const missile& mi = *m.missiles.get(slot);
      const auto key = std::make_pair(mi.slot, mi.serial);
      if (mi.state == missile_flying) {
        longest_flight = std::max(longest_flight, ++flying_frames[key]);
        continue;
      }
      if (ends.count(key)) continue;
      missile_end& e = ends[key];
      e.state = mi.state;
      const item_kind* k = mi.ammunition.get_kind();
      const float length = k != nullptr ? static_cast<float>(k->weapon_length) * 0.01f : 0.8f;
      e.tip = mi.position + mi.direction * length;
      e.has_ground = m.services().ground_height(m, e.tip, e.ground);
      e.keeps_entity = mi.entity != nullptr;
      e.shown = mi.entity;
      if (mi.entity != nullptr) e.shown_at = mi.entity->frame.origin;
    }
    // A bolt that came to rest stays where it rested.
    for (const entity* stuck : m.stuck_missiles)
      for (const auto& [key, e] : ends)
        if (e.shown == stuck) {
          EXPECT_NEAR((stuck->frame.origin - e.shown_at).length(), 0.0f, 1e-4f);
        }
  }));
  int in_ground = 0, in_men = 0;
  for (const auto& [key, e] : ends) {
    std::ostringstream where;
    where << "missile " << key.first << "/" << key.second << " tip (" << e.tip.x << ", " << e.tip.y << ", "
          << e.tip.z << ") ground " << e.ground << " state " << e.state;
    if (e.state == missile_stuck) {
      ++in_ground;
      EXPECT_TRUE(e.keeps_entity) << where.str();
      ASSERT_TRUE(e.has_ground) << where.str();
      EXPECT_NEAR(e.tip.z, e.ground, tip_to_ground) << where.str();
    } else {
      ++in_men;
      EXPECT_FALSE(e.keeps_entity) << where.str();
    }
  }
  // The battle shoots enough for the hillside and the band to take some.
  EXPECT_GE(in_ground, 8);
  EXPECT_GE(in_men, 2);
  // Every bolt's flight ends: none flies for ten seconds of the battle.
  EXPECT_LT(longest_flight, 600);
}

}  // namespace
