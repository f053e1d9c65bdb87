// A battle of data/inputs/ replayed by the running game in this process: the
// player gallops, hands empty, into the looters, and his horse runs into one
// of them on foot.
#include <gtest/gtest.h>

#include <vector>

#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class RecordedHorseCharge : public test::recorded_outcome {};

struct charge_seen {
  blow struck;
  float horse_speed = 0.0f;  // the horse's forward speed in the frame it struck
  float speed_after = 0.0f;  // and after the frame
};

// battle_horse_charge.txt: from frame 240 of the battle the player holds the
// throttle, bears right towards the looters coming on, and his horse, above 6
// m/s, runs into the first of them on foot. A horse faster than 3.5 that touches
// an enemy of its rider standing on the ground offers him a blow: strong
// (0x10), from the horse, to bone 7, blunt (type 2), along the reversed
// contact normal (a unit vector). Above 4 m/s the horse pushes through the
// man, keeping part of the way it lost to him, and rides on past.
TEST_F(RecordedHorseCharge, AGallopingHorseStrikesTheManItRunsIntoAndRidesOn) {
  std::vector<charge_seen> charges;
  float speed_before = 0.0f;
  int horse_index = -1;
  const bool played = replay("battle_horse_charge.txt", [&] {
    if (g_window_manager.top_id() != window_id::mission_screen || current_mission == nullptr) return;
    const mission& m = *current_mission;
    const agent* player = m.get_live_agent(m.player_agent);
    const agent* horse = player != nullptr ? m.get_live_agent(player->mount) : nullptr;
    if (horse == nullptr) return;
    horse_index = horse->index;
    // The man struck in the horse's frame holds the blow until his own next
    // frame takes it.
    for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
      const agent& man = *m.get_agent(i);
      if (man.kind != agent_kind_human || man.blow_pending == 0 || man.pending_blow.attacker != horse->index) continue;
      charges.push_back({man.pending_blow, speed_before, horse->forward_speed});
    }
    speed_before = horse->forward_speed;
  });
  ASSERT_TRUE(played);
  ASSERT_GE(horse_index, 0);
  ASSERT_FALSE(charges.empty()) << "the horse ran into a man";
  for (const charge_seen& c : charges) {
    EXPECT_EQ(c.struck.flags & blow_strong, blow_strong);
    EXPECT_EQ(c.struck.bone, 7);
    EXPECT_EQ(c.struck.damage_type, 2);
    EXPECT_NEAR(c.struck.direction.length(), 1.0f, 1e-4f);
    EXPECT_GT(c.horse_speed, 3.5f);
    EXPECT_GT(c.struck.raw_damage, 0.0f);
  }
  // Struck at a gallop, it rides on through rather than being brought up
  // short.
  EXPECT_GT(charges.front().horse_speed, 4.0f);
  EXPECT_GT(charges.front().speed_after, 4.0f);
}

}  // namespace
