// Where the player's own camera stands in a battle, as the program places it
// each frame behind and above him.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "module/data/data_files.h"
#include "module/records/mission_template.h"
#include "render/scene/scene_world.h"
#include "script/hooks/triggers.h"
#include "script/program/operation.h"
#include "screens/mission/mission_camera.h"
#include "screens/mission/mission_screen_window.h"
#include "script/state/script_state.h"
#include "shell/support/battle_road.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class BattleCamera : public test::battle_road {};

// The player's own camera in the first menu's battle, with no wall behind
// him, looking level. On foot: the pivot 1.65 over his feet, the eye 0.37 x
// 1.1 = 0.407 over the pivot and 1.1 behind it, so 2.057 over his feet and
// 1.1 from him across the ground. In the saddle (the battle starts there):
// the pivot 2.4 up, the back distance 1.1 + 0.1 = 1.2, so 2.4 + 0.444 =
// 2.844 up and 1.2 behind. The sample's man's head stands below the eye,
// in the view's lower middle.
TEST_F(BattleCamera, ThePlayersCameraStandsBehindAndAboveHisHead) {
  new_game();
  ASSERT_NO_FATAL_FAILURE(start_battle());
  mission& m = *current_mission;
  auto* screen = dynamic_cast<mission_screen_window*>(g_window_manager.top());
  ASSERT_NE(screen, nullptr);
  screen->state.cam.pitch = 0.0f;
  for (int i = 0; i < 25; ++i) frame();
  const agent* player = m.get_live_agent(m.player_agent);
  ASSERT_NE(player, nullptr);
  const bool mounted = player->mount >= 0;
  const hm::frame eye = screen->state.cam.camera;
  const vec3 feet = player->position() + player->visual_offset;
  EXPECT_NEAR(eye.origin.z - feet.z, mounted ? 2.844f : 2.057f, 0.005f);
  EXPECT_NEAR(std::hypot(eye.origin.x - feet.x, eye.origin.y - feet.y), mounted ? 1.2f : 1.1f, 0.005f);
  // The eye looks level, over the man towards where he looks.
  EXPECT_NEAR(eye.rot.u.z, 0.0f, 1e-4f);
  const vec3 towards_man = feet - eye.origin;
  EXPECT_GT(-dot_product(eye.rot.u, towards_man), 1.05f);
  hm::frame head = hm::frame::identity();
  ASSERT_TRUE(m.services().agent_head_frame(m, *player, head));
  const float head_height = head.origin.z - player->position().z;
  std::printf("The sample's man (%s): head %.3f over the ground; the eye %.3f over it and %.3f behind\n",
              mounted ? "mounted" : "on foot", head_height,
              eye.origin.z - feet.z, std::hypot(eye.origin.x - feet.x, eye.origin.y - feet.y));
  EXPECT_LT(head_height, eye.origin.z - feet.z);
}

}  // namespace
