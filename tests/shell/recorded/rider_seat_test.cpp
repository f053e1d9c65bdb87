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
// backing action holds the horse's first bone group, every bone but 4 to 7,
// which are the horse's neck and head: the head takes the brake's pose and
// every leg keeps walking. The walk swings each thigh to 25 degrees (the
// front left and hind right at its pose 10, the other two at 20), the front
// shins to 30 and the hind shins to 20, and each back through upright; the
// standing pose would hold them all at 0.
TEST_F(RecordedRiderSeat, ABackingHorseWalksOnWhileTheBrakesHeadActionPlays) {
  constexpr std::uint64_t horse_group_1 = 0x0FFFFF0Fu;
  struct swing {
    const char* bone;
    float widest_expected;
    int index = -1;
    float widest = 0.0f;
    float narrowest = 180.0f;
  };
  swing legs[] = {{"front_thigh.L", 25.0f}, {"front_thigh.R", 25.0f}, {"hind_thigh.L", 25.0f},
                  {"hind_thigh.R", 25.0f},  {"front_shin.L", 30.0f},  {"front_shin.R", 30.0f},
                  {"hind_shin.L", 20.0f},   {"hind_shin.R", 20.0f}};
  const char* head_bones[] = {"neck", "neck_mid", "neck_upper", "head"};
  int frames = 0;
  int masked = 0;
  std::vector<std::string> legs_on_the_head_channel;
  std::vector<std::string> head_on_the_legs_channel;
  ASSERT_TRUE(replay("battle_horse_braking.txt", [&] {
    if (g_window_manager.top_id() != window_id::mission_screen || current_mission == nullptr) return;
    const mission& m = *current_mission;
    for (int i = 0; i < 256; ++i) {
      const agent* a = m.get_live_agent(i);
      if (a == nullptr || !a->is_horse() || a->channels[0].action != 411 || a->channels[1].action != 417) continue;
      const skeleton_instance* s = agent_skeleton(*a);
      if (s == nullptr || s->skeleton == nullptr) continue;
      const auto bone_named = [s](const char* name) {
        for (std::size_t b = 0; b < s->skeleton->bones.size(); ++b)
          if (s->skeleton->bones[b].name.equals_cstr(name)) return static_cast<int>(b);
        return -1;
      };
      ++frames;
      const std::uint64_t legs_mask = s->channels[0].bone_mask;
      const std::uint64_t head_mask = s->channels[1].bone_mask;
      if (legs_mask == horse_group_1) ++masked;
      for (swing& leg : legs) {
        leg.index = bone_named(leg.bone);
        if (leg.index < 0) continue;
        if (((legs_mask >> leg.index) & 1u) == 0) legs_on_the_head_channel.push_back(leg.bone);
        const float w = std::clamp(std::fabs(s->bones[static_cast<std::size_t>(leg.index)].local_rotation.w), 0.0f, 1.0f);
        const float degrees = 2.0f * std::acos(w) * 180.0f / 3.14159265f;
        leg.widest = std::max(leg.widest, degrees);
        leg.narrowest = std::min(leg.narrowest, degrees);
      }
      for (const char* name : head_bones) {
        const int b = bone_named(name);
        if (b < 0 || ((head_mask >> b) & 1u) == 0) head_on_the_legs_channel.push_back(name);
      }
    }
  }));
  ASSERT_GT(frames, 30) << "the horse backs under the brake";
  EXPECT_EQ(masked, frames);
  EXPECT_TRUE(legs_on_the_head_channel.empty()) << "a leg follows the brake's head action: "
                                                << legs_on_the_head_channel.front();
  EXPECT_TRUE(head_on_the_legs_channel.empty()) << "the neck or head walks (or is missing): "
                                                << head_on_the_legs_channel.front();
  for (const swing& leg : legs) {
    SCOPED_TRACE(leg.bone);
    ASSERT_GE(leg.index, 0) << "the sample's horse has the bone";
    EXPECT_NEAR(leg.widest, leg.widest_expected, 0.5f);
    EXPECT_LT(leg.narrowest, 5.0f);
  }
}

}  // namespace
