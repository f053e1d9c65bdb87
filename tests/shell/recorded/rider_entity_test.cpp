// A battle of data/inputs/ replayed by the running game in this process: the
// entity of the horse the player rides names his entity while he sits on
// it, names none while he stands beside it, and names his again once he is
// back in the saddle.
#include <gtest/gtest.h>

#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "render/entity/entity.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class RecordedRiderEntity : public test::recorded_outcome {};

// battle_remount.txt: mounted at the start, off the horse from about frame
// 410 of the battle, in its saddle again by frame 690. A frame that changes
// who rides may be looked at between the two agents' placings.
TEST_F(RecordedRiderEntity, TheHorsesEntityNamesItsRidersEntityOnlyWhileHeRides) {
  int horse = -1;
  int mounted_frames = 0;
  int mounted_named = 0;
  int afoot_frames = 0;
  int afoot_named = 0;
  ASSERT_TRUE(replay(
      "battle_remount.txt",
      [&] {
        if (g_window_manager.top_id() != window_id::mission_screen || current_mission == nullptr) return;
        mission& m = *current_mission;
        const agent* player = m.get_live_agent(m.player_agent);
        if (player == nullptr || player->agent_entity == nullptr) return;
        if (horse < 0) horse = player->mount;
        const agent* h = m.get_live_agent(horse);
        if (h == nullptr || h->agent_entity == nullptr) return;
        if (player->mount == horse) {
          ++mounted_frames;
          if (h->agent_entity->rider_entity == player->agent_entity) ++mounted_named;
        } else if (h->rider < 0) {
          ++afoot_frames;
          if (h->agent_entity->rider_entity != nullptr) ++afoot_named;
        }
      }));
  ASSERT_GE(horse, 0) << "the player starts mounted";
  EXPECT_GT(mounted_frames, 300);
  EXPECT_GT(afoot_frames, 100);
  EXPECT_GE(mounted_named, mounted_frames - 1);
  EXPECT_LE(afoot_named, 1);
}

}  // namespace
