// The village walk of data/inputs/village_walk.txt played over the tests'
// module tests/modules/lane_fog/: its lane template sets the fog's distance
// (operation 1798) one second in, 40 in grey (0xFF808080), and four seconds
// in, 25 in the skybox's own fog colour (the colour 0), while the player
// walks up the lane to the merchant.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "mission/records/mission.h"
#include "render/scene/scene_world.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class LaneFogWalk : public test::recorded_outcome {
 protected:
  static void SetUpTestSuite() { start_game("lane_fog"); }
};

struct fog_state {
  float start = 0.0f, end = 0.0f, density = 0.0f;
  std::uint32_t colour = 0;
  bool operator==(const fog_state&) const = default;
};

// Worked from the operation: the scene's fog starts at 1.0 and ends at the
// distance, in the colour given or in the lane's skybox's (skybox_cloud_1:
// 4286615712 = 0xFF8090A0), its density 3 / end (0.075 for 40, 0.12 for 25).
// The walk's fog changes to the grey one and then to the sky's, in that
// order, and the mission keeps the last distance.
TEST_F(LaneFogWalk, TheLanesFogFollowsTheModulesTwoCallsAsTheWalkPlays) {
  std::vector<fog_state> seen;
  float kept_distance = 0.0f;
  ASSERT_TRUE(replay("village_walk.txt", [&] {
    if (g_window_manager.top_id() != window_id::mission_screen || current_mission == nullptr ||
        !current_mission->scene)
      return;
    const auto& e = current_mission->scene->environment;
    const fog_state f{static_cast<float>(e.fog_mode), e.fog_range, e.fog_density, e.fog_colour};
    if (seen.empty() || !(seen.back() == f)) seen.push_back(f);
    kept_distance = current_mission->weather.fog_distance;
  }));
  const fog_state grey{1.0f, 40.0f, 0.075f, 0xFF808080u};
  const fog_state sky{1.0f, 25.0f, 0.12f, 0xFF8090A0u};
  std::size_t at_grey = seen.size(), at_sky = seen.size();
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (seen[i] == grey && at_grey == seen.size()) at_grey = i;
    if (seen[i] == sky && at_grey < i && at_sky == seen.size()) at_sky = i;
  }
  ASSERT_LT(at_grey, seen.size()) << "the grey fog never stood in the lane";
  ASSERT_LT(at_sky, seen.size()) << "the sky's fog never followed it";
  EXPECT_FLOAT_EQ(kept_distance, 25.0f);
}

}  // namespace
