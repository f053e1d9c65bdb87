// A battle of data/inputs/ replayed by the running game in this process: the
// player rides his horse at a gallop down the bank of the field's river and
// on into its water, the throttle held all the way, and the water holds the
// horse back by its depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "mission/combat/combat_actors.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "module/troops/troop.h"
#include "script/host/skill_ids.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class RecordedHorseWading : public test::recorded_outcome {};

struct ridden_frame {
  float depth = 0.0f;  // of the horse below the water where its frame began
  float speed = 0.0f;  // the horse's forward speed after the frame
  float cap = 0.0f;    // its top speed on level, dry, plain ground
};

// battle_horse_wading.txt: the throttle is held from frame 300 to 1900 of the
// battle; the horse gallops down the slope to the river, whose bed lies near
// -1.8 under a surface at -0.3, wades through it and climbs the far bank. A
// ridden horse's top speed is (speed of its item + 1) x k x 0.19 x (1 + 0.02
// x its rider's riding), where k is 1 on dry ground (0.9 on heavy ground or
// at night) and max(0.3, 1 - 0.6 x depth) in the water, and a slope only
// lowers it: a horse 1 m deep goes at most 0.4 of its top speed, one 1.5 m
// deep 0.3 of it.
TEST_F(RecordedHorseWading, TheRiverHoldsAHorseBackByItsDepth) {
  std::vector<ridden_frame> frames;
  float depth_before = -1.0f;
  bool thrown = false;
  const bool played = replay("battle_horse_wading.txt", [&] {
    if (g_window_manager.top_id() != window_id::mission_screen || current_mission == nullptr) return;
    const mission& m = *current_mission;
    const agent* player = m.get_live_agent(m.player_agent);
    if (player == nullptr) return;
    const agent* horse = m.get_live_agent(player->mount);
    if (horse == nullptr) {
      thrown = thrown || !frames.empty();
      return;
    }
    const troop* rider = agent_troop_record(*player);
    ASSERT_NE(rider, nullptr);
    ridden_frame f;
    f.depth = depth_before;
    f.speed = horse->forward_speed;
    f.cap = static_cast<float>(horse->own_horse_item().get_horse_speed() + 1) * 0.19f *
            (1.0f + 0.02f * static_cast<float>(rider->get_skill_level(skill_riding)));
    frames.push_back(f);
    depth_before = m.water_level - horse->position().z;
  });
  ASSERT_TRUE(played);
  EXPECT_FALSE(thrown) << "the player stays in the saddle";
  ASSERT_FALSE(frames.empty());

  float dry_top = 0.0f, deepest = -1.0f, deep_top = 0.0f;
  int wet = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const ridden_frame& f = frames[i];
    if (f.depth <= 0.0f) {
      dry_top = std::max(dry_top, f.speed);
      continue;
    }
    ++wet;
    deepest = std::max(deepest, f.depth);
    const float k = std::max(0.3f, 1.0f - 0.6f * f.depth);
    EXPECT_LE(f.speed, f.cap * k + 1e-4f) << "frame " << i << " at depth " << f.depth;
    if (f.depth > 1.0f) deep_top = std::max(deep_top, f.speed);
  }
  // Galloping on the dry slope, then deep in the river and wading on.
  ASSERT_GT(wet, 100) << "the horse went into the water";
  EXPECT_GT(deepest, 1.4f) << "up to the rider's boots";
  EXPECT_GT(dry_top, 6.2f) << "a gallop before the river";
  EXPECT_GT(deep_top, 0.5f) << "still going forward, throttle held, in the deep water";
  EXPECT_LT(deep_top, 0.4f * frames.back().cap + 1e-4f);
}

}  // namespace
