#pragma once
// What a rider's pose does while his weapon's action plays on the upper-body
// channel: the frames of it and how far his hips, knees and ankles strayed
// from the seat his riding action gives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mission/anim/agent_actions.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "render/entity/skeleton_instance.h"

namespace hm::test {

// The sample's man (Art/figures.txt): hips at 1.0, thighs from 0.95 to the
// knees at 0.52, calves to the ankles at 0.08. His seat raises the hips by
// 0.65, lifts each thigh 80 degrees forward and turns each calf 80 degrees
// back (they hang plumb again), so in his own space:
//   hips   1.0 + 0.65                      = 1.65
//   knees  0.95 + 0.65 - 0.43 x cos 80 deg  = 1.52533
//   ankles knee - 0.44                      = 1.08533
// A man standing has them at 1.0, 0.52 and 0.08: inside his horse.
inline constexpr float seat_hips = 1.65f;
inline const float seat_knees = 0.95f + 0.65f - 0.43f * std::cos(80.0f * 3.14159265f / 180.0f);
inline const float seat_ankles = seat_knees - 0.44f;
// Bones in the engine's numbering: 0 the hips, 2 and 5 the knees (the calves'
// origins), 3 and 6 the ankles (the feet's origins).
inline constexpr int hips_bone = 0;
inline constexpr int knee_bones[2] = {2, 5};
inline constexpr int ankle_bones[2] = {3, 6};

inline bool is_weapon_action(int action) {
  const bool aim_or_throw = action >= 117 && action <= 138;
  const bool swing_or_block = action >= 139 && action <= 237;
  return aim_or_throw || swing_or_block;
}

// The frames a rider spent in a weapon's action, and the farthest his hips,
// knees and ankles strayed from the seat in them.
struct seat_watch {
  int frames = 0;
  float worst_hips = 0.0f;
  float worst_knee = 0.0f;
  float worst_ankle = 0.0f;
  std::vector<int> actions;

  void look(const mission& m, bool player_only) {
    for (int i = 0; i < 256; ++i) {
      const agent* a = m.get_live_agent(i);
      if (a == nullptr || a->kind != agent_kind_human || a->mount < 0) continue;
      if (player_only && a->index != m.player_agent) continue;
      if (!is_weapon_action(a->channels[1].action) || a->channels[1].variant < 0) continue;
      const skeleton_instance* s = agent_skeleton(*a);
      if (s == nullptr || s->pose_valid == 0) continue;
      ++frames;
      if (std::find(actions.begin(), actions.end(), a->channels[1].action) == actions.end())
        actions.push_back(a->channels[1].action);
      worst_hips = std::max(worst_hips, std::fabs(s->pose_frame(hips_bone).origin.z - seat_hips));
      for (int b : knee_bones) worst_knee = std::max(worst_knee, std::fabs(s->pose_frame(b).origin.z - seat_knees));
      for (int b : ankle_bones)
        worst_ankle = std::max(worst_ankle, std::fabs(s->pose_frame(b).origin.z - seat_ankles));
    }
  }

  void expect_seated(const std::string& what) const {
    SCOPED_TRACE(what);
    EXPECT_NEAR(worst_hips, 0.0f, 1e-3f) << "the hips left the saddle";
    EXPECT_NEAR(worst_knee, 0.0f, 1e-3f) << "the knees left the horse's sides";
    EXPECT_NEAR(worst_ankle, 0.0f, 1e-3f) << "the legs hung straight";
  }
};

}  // namespace hm::test
