// Battles of data/inputs/ replayed by the running game in this process: a
// man killed while he blocks or swings falls with his whole body in the
// death's pose. The death takes the upper body from his weapon's action, so
// the arm that held the shield or the sword goes down with him.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "engine/settings/game_options.h"
#include "mission/anim/agent_actions.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "render/entity/skeleton_instance.h"
#include "shell/support/recorded_outcome.h"
#include "shell/support/rider_seat.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class RecordedDeathPose : public test::recorded_outcome {};

constexpr float degrees_per_radian = 180.0f / 3.14159265f;

// The sample's man (Art/figures.txt): 11 the left upper arm, 12 the left
// forearm, 13 the left hand, 16 the right upper arm, 17 the right forearm.
constexpr int arm_bones[5] = {11, 12, 13, 16, 17};

bool is_death_action(int action) { return action >= 282 && action <= 291; }

// How far the bone is turned from its rest, in degrees.
float turn_from_rest(const skeleton_instance& s, int bone) {
  const quaternion rest = quaternion_from_rotation(s.skeleton->bones[static_cast<std::size_t>(bone)].local_frame.rot);
  const quaternion q = s.bones[static_cast<std::size_t>(bone)].local_rotation;
  const float d = std::fabs(q.w * rest.w + q.x * rest.x + q.y * rest.y + q.z * rest.z);
  return 2.0f * std::acos(std::clamp(d, 0.0f, 1.0f)) * degrees_per_radian;
}

// A death's last pose turns both upper arms and nothing below them: falling
// forward (287, die_forward) 160 degrees about x; every other death falls
// backward (die_backward), -150 about x and 20 about z, one turn of
// 2 acos(cos 75 cos 10) = 150.47 degrees.
float last_pose_upperarm(int death) {
  if (death == 287) return 160.0f;
  return 2.0f * std::acos(std::cos(75.0f / degrees_per_radian) * std::cos(10.0f / degrees_per_radian)) *
         degrees_per_radian;
}

// A man whose death began while a weapon's action played on his upper body,
// and his arms' turns once the death has played to its end.
struct dying_man {
  int death = -1;
  int weapon_action = -1;
  bool ended = false;
  float arms[5] = {};
};

// battle_shield_block.txt, custom_battle.txt, meeting_battle.txt,
// battle_fighting.txt, lord_challenge.txt and battle_reports.txt (archers
// that pick new goals only now and then change who falls where, so more
// battles are watched), played with ragdolls off (a ragdoll takes the body
// over from the first frame of its death): men with shields fall in the middle of a block (199, 200) and
// swordsmen in the middle of a swing. Before, the death drove the second
// bone group only and the weapon's action kept the left arm: the shield arm
// stayed up in the block on a man lying on his back.
TEST_F(RecordedDeathPose, AManKilledMidBlockOrSwingEndsWithHisArmsInTheDeathsPose) {
  int fell_mid_action = 0;
  bool fell_mid_block = false;
  for (const char* file : {"battle_shield_block.txt", "custom_battle.txt", "meeting_battle.txt", "battle_fighting.txt",
                           "lord_challenge.txt", "battle_reports.txt"}) {
    std::map<int, dying_man> men;
    std::map<int, int> upper_before;
    const mission* seen = nullptr;
    struct restore_ragdolls {
      int kept = g_game_options.ragdolls_level;
      ~restore_ragdolls() { g_game_options.set_ragdolls_level(kept); }
    } restore;
    g_game_options.set_ragdolls_level(0);
    ASSERT_TRUE(replay(file, [&] {
      if (current_mission == nullptr) return;
      const mission& m = *current_mission;
      if (&m != seen) {
        seen = &m;
        men.clear();
        upper_before.clear();
      }
      for (int i = 0; i < 256; ++i) {
        const agent* a = m.get_agent(i);
        if (a == nullptr || a->kind != agent_kind_human) continue;
        const int lower = a->channels[0].action;
        if (is_death_action(lower) && men.count(i) == 0 && test::is_weapon_action(upper_before[i])) {
          men[i].death = lower;
          men[i].weapon_action = upper_before[i];
        }
        upper_before[i] = a->channels[1].action;
        auto found = men.find(i);
        if (found == men.end() || lower != found->second.death) continue;
        const skeleton_instance* s = agent_skeleton(*a);
        if (s == nullptr || s->skeleton == nullptr || s->rest_pose_only != 0 || s->channels.empty() ||
            s->channels[0].shaped_progress < 0.999f)
          continue;
        dying_man& d = found->second;
        d.ended = true;
        for (int b = 0; b < 5; ++b) d.arms[b] = turn_from_rest(*s, arm_bones[b]);
      }
    })) << file;
    for (const auto& [index, d] : men) {
      if (!d.ended) continue;
      ++fell_mid_action;
      fell_mid_block = fell_mid_block || d.weapon_action == 199 || d.weapon_action == 200;
      SCOPED_TRACE(std::string(file) + ": agent " + std::to_string(index) + " died (" + std::to_string(d.death) +
                   ") in action " + std::to_string(d.weapon_action));
      const float upper = last_pose_upperarm(d.death);
      EXPECT_NEAR(d.arms[0], upper, 0.5f) << "the left upper arm";
      EXPECT_NEAR(d.arms[1], 0.0f, 0.5f) << "the left forearm";
      EXPECT_NEAR(d.arms[2], 0.0f, 0.5f) << "the left hand";
      EXPECT_NEAR(d.arms[3], upper, 0.5f) << "the right upper arm";
      EXPECT_NEAR(d.arms[4], 0.0f, 0.5f) << "the right forearm";
    }
  }
  EXPECT_GE(fell_mid_action, 3) << "men fell in the middle of a block or a swing";
  EXPECT_TRUE(fell_mid_block) << "a man fell in the middle of a block";
}

}  // namespace
