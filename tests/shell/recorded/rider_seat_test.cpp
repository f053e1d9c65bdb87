// Battles of data/inputs/ replayed by the running game in this process: a
// man on horseback who swings, blocks or aims keeps his hips and legs in the
// saddle. His riding action plays on the whole-body channel and holds the
// hips and legs; the weapon's action on the upper-body channel drives only
// the rest of him.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mission/anim/agent_actions.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "render/entity/skeleton_instance.h"
#include "shell/support/recorded_outcome.h"
#include "shell/support/rider_seat.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class RecordedRiderSeat : public test::recorded_outcome {};

// battle_fighting.txt: the player, mounted from the start of the first
// menu's battle, swings overhead (ready 145 and release 146) and blocks (199,
// 200) from the saddle. battle_hired_horseman.txt: the hired horseman, an AI
// rider, thrusts (166, 167, 168) at the looters.
TEST_F(RecordedRiderSeat, ARiderSwingingOrBlockingKeepsHisHipsAndLegsInTheSaddle) {
  struct row {
    const char* file;
    bool player_only;
    std::vector<int> must_see;
  };
  const row rows[] = {
      {"battle_fighting.txt", true, {145, 146, 199, 200}},
      {"battle_hired_horseman.txt", false, {166, 167}},
  };
  for (const row& r : rows) {
    test::seat_watch w;
    ASSERT_TRUE(replay(r.file, [&] {
      if (g_window_manager.top_id() != window_id::mission_screen || current_mission == nullptr) return;
      w.look(*current_mission, r.player_only);
    })) << r.file;
    for (int action : r.must_see)
      EXPECT_NE(std::find(w.actions.begin(), w.actions.end(), action), w.actions.end())
          << r.file << ": no rider played action " << action;
    EXPECT_GT(w.frames, 30) << r.file;
    w.expect_seated(r.file);
  }
}

// battle_horse_braking.txt: the player holds the brake until his horse
// backs (action 411, the walk played backwards) while the brake's head
// action (417, the standing pose) plays on the upper-body channel. The
// backing action holds the horse's first bone group (every bone but 4 to
// 7), so the legs keep walking: the walk swings the left front thigh
// between 25 degrees forward and 20 back, where the standing pose holds it
// at 0.
TEST_F(RecordedRiderSeat, ABackingHorseWalksOnWhileTheBrakesHeadActionPlays) {
  constexpr std::uint64_t horse_group_1 = 0x0FFFFF0Fu;
  constexpr int front_thigh = 12;
  int frames = 0;
  int masked = 0;
  float widest = 0.0f;
  float narrowest = 180.0f;
  ASSERT_TRUE(replay("battle_horse_braking.txt", [&] {
    if (g_window_manager.top_id() != window_id::mission_screen || current_mission == nullptr) return;
    const mission& m = *current_mission;
    for (int i = 0; i < 256; ++i) {
      const agent* a = m.get_live_agent(i);
      if (a == nullptr || !a->is_horse() || a->channels[0].action != 411 || a->channels[1].action != 417) continue;
      const skeleton_instance* s = agent_skeleton(*a);
      if (s == nullptr || s->bone_count <= front_thigh) continue;
      ++frames;
      if (s->channels[0].bone_mask == horse_group_1) ++masked;
      const float w = std::clamp(std::fabs(s->bones[front_thigh].local_rotation.w), 0.0f, 1.0f);
      const float degrees = 2.0f * std::acos(w) * 180.0f / 3.14159265f;
      widest = std::max(widest, degrees);
      narrowest = std::min(narrowest, degrees);
    }
  }));
  ASSERT_GT(frames, 30) << "the horse backs under the brake";
  EXPECT_EQ(masked, frames);
  EXPECT_NEAR(widest, 25.0f, 0.5f);
  EXPECT_LT(narrowest, 5.0f);
}

}  // namespace
