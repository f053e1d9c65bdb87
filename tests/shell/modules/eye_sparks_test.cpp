// The village walk of data/inputs/village_walk.txt played over the tests'
// module tests/modules/eye_sparks/: the sample with one more particle system,
// psys_eye_sparks (system 11: the torch fire's values, flagged 0x40 and not
// emitting for ever), which the lane's template starts one second in with
// operation 1969 at position register 0, still at the world's origin, with
// the value 0 (100 particles).
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/resource/particle_system.h"
#include "mission/records/mission.h"
#include "render/scene/scene_world.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

constexpr int eye_sparks = 11;

class EyeSparks : public test::recorded_outcome {
 protected:
  static void SetUpTestSuite() { start_game("eye_sparks"); }
};

// A system flagged 0x40 starts at the eye, not where its position register
// stands: 0.3 ahead of the camera along where it looks, the camera's place
// and direction as the scene holds them (the player stands still in the
// walk's first seconds, so the camera the frame after is the one it
// started by). It emits its hundred sparks there.
TEST_F(EyeSparks, TheLanesSparksStartJustAheadOfTheEye) {
  bool found = false;
  vec3 origin, expected;
  std::int32_t to_emit = -1;
  ASSERT_TRUE(replay("village_walk.txt", [&] {
    if (found || g_window_manager.top_id() != window_id::mission_screen || current_mission == nullptr ||
        !current_mission->scene)
      return;
    const scene_world& s = *current_mission->scene;
    for (std::int32_t i = 0; i < s.particle_pool_used; ++i) {
      const particle_system_instance& p = *s.particle_pool[static_cast<std::size_t>(i)];
      if (p.psys_index != eye_sparks) continue;
      found = true;
      origin = p.local_frame.origin;
      expected = s.camera_position + s.camera_direction * 0.3f;
      to_emit = p.emit_total;
    }
  }));
  ASSERT_TRUE(found) << "the lane never started its sparks";
  EXPECT_NEAR(origin.x, expected.x, 0.05f);
  EXPECT_NEAR(origin.y, expected.y, 0.05f);
  EXPECT_NEAR(origin.z, expected.z, 0.05f);
  EXPECT_GT(origin.length(), 1.0f) << "left at the register's place, the world's origin";
  EXPECT_EQ(to_emit, 100);
}

}  // namespace
