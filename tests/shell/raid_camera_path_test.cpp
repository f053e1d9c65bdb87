// The camera a mission's trigger takes over, as the program plays it: the
// sample's night raid, fallen on from the road, whose trigger lifts the view
// behind and above the player once no enemy stands. The trigger's own
// operations drive the mission's scripted camera and the mission screen draws
// through it.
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

class RaidCamera : public test::battle_road {
 protected:
  // A new game's player rides onto the looters on the map and falls on them
  // out of the night mist; the raid's screen is up.
  void fall_on_the_looters() {
    new_game();
    ASSERT_NE(to_the_map(), nullptr);
    const campaign_state& st = app->campaign()->state;
    ASSERT_TRUE(ride_onto(party_named(st, "p_looter_band")));
    ASSERT_TRUE(frames_until(window_id::game_menu, 600));
    ASSERT_NO_FATAL_FAILURE(take_option("Fall on them out of the night mist"));
    ASSERT_TRUE(frames_until(window_id::mission_screen, 60));
    ASSERT_NE(current_mission, nullptr);
  }
};


// The sample's trigger (checked once a second, taken once): when global 3
// (the wounded of the player's party as the fight began) is 1, no enemy is
// left alive and some of the player's side are, it sets the camera's mode to
// 1 and moves it over 2.5 s, eased, to the player's position moved 6 m up and
// 9 m back along his own axes, with a field of view of 50 degrees.
TEST_F(RaidCamera, TheRaidsTriggerMovesTheScreensCameraBehindAndAboveThePlayer) {
  ASSERT_NO_FATAL_FAILURE(fall_on_the_looters());
  mission& m = *current_mission;
  auto* screen = dynamic_cast<mission_screen_window*>(g_window_manager.top());
  ASSERT_NE(screen, nullptr);

  // The template ends the battle three seconds after the last enemy falls:
  // the enemies are struck down in the frame before the trigger's next look
  // (it looks once a second), so that its 2.5 s move is over before then.
  const trigger* lifts = nullptr;
  for (const trigger& t : g_mission_templates[static_cast<std::size_t>(m.template_index)].triggers.triggers)
    for (int i = 0; i < t.consequences.count() && !lifts; ++i)
      if (t.check_interval == 1.0f && t.consequences.view(i).opcode_bits() == 2001) lifts = &t;
  ASSERT_NE(lifts, nullptr);
  for (int i = 0; i < 60 && lifts->check_timer.elapsed() < 0.98f; ++i) frame();

  // One man of the party was hurt as the fight began (as the record of the
  // sides before it would have kept it), and every enemy is struck down.
  set_global_variable(3, 1);
  const agent* player = m.get_live_agent(m.player_agent);
  ASSERT_NE(player, nullptr);
  for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
    agent* a = m.get_agent(i);
    if (a != nullptr && !a->is_horse() && a->is_alive() && m.teams_are_enemies(a->team, player->team))
      strike_down(m, *a, player->index);
  }
  ASSERT_EQ(m.scripted_camera.mode, 0);

  // In the next frame the trigger runs: mode 1, a move starting from where
  // the screen's camera stood.
  int frames = 0;
  while (m.scripted_camera.mode == 0 && frames < 60) {
    frame();
    ++frames;
  }
  ASSERT_EQ(m.scripted_camera.mode, 1);
  EXPECT_LE(frames, 2);
  EXPECT_FLOAT_EQ(m.scripted_camera.duration, 2.5f);
  EXPECT_EQ(m.scripted_camera.easing, 1);
  EXPECT_FLOAT_EQ(m.scripted_camera.to_fov, 50.0f);
  // The player's position as the trigger read it: his frame, moved 6 m up
  // and 9 m back along its own axes.
  const hm::frame target = m.scripted_camera.to_frame;

  // 2.5 s later the move is over: the screen draws from the target.
  for (int i = 0; i < 132; ++i) frame();
  const hm::frame shown = screen->state.cam.camera;
  EXPECT_NEAR(shown.origin.x, target.origin.x, 1e-4f);
  EXPECT_NEAR(shown.origin.y, target.origin.y, 1e-4f);
  EXPECT_NEAR(shown.origin.z, target.origin.z, 1e-4f);
  EXPECT_NEAR(dot_product(shown.rot.f, target.rot.f), 1.0f, 1e-5f);
  // ... with the trigger's field of view.
  EXPECT_FLOAT_EQ(screen->state.cam.view_angle,
                  perspective_view_angle(50.0f, screen->state.cam.aspect) * 3.14159265f / 180.0f);
  // The target itself is 9 m behind and 6 m above where the player stood,
  // along his own axes: its height 6 m over his when he stands upright.
  const vec3 up = target.rot.u;
  EXPECT_NEAR(up.z, 1.0f, 1e-3f);
  EXPECT_NEAR(std::hypot(target.origin.x - player->position().x, target.origin.y - player->position().y), 9.0f, 0.5f);
  EXPECT_NEAR(target.origin.z - player->position().z, 6.0f, 0.5f);
}

// The raid's mist: the template's trigger of the set-up's first event, run
// before the scene is made, asks for fog 150 away in the sky's own colour.
// Once the scene stands it has that fog: from 1 to 150, its density 3 / 150
// = 0.02 (not the weather's own, which a fog of that distance would never
// give), in the fog colour of the sky the raid was put up with; and it keeps
// it while the raid is fought.
TEST_F(RaidCamera, TheRaidsMistAskedForBeforeTheSceneStandsIsTheScenesFog) {
  ASSERT_NO_FATAL_FAILURE(fall_on_the_looters());
  mission& m = *current_mission;
  ASSERT_NE(m.scene, nullptr);
  ASSERT_FALSE(g_skyboxes.empty());
  const std::uint32_t sky_fog = g_skyboxes[static_cast<std::size_t>(m.weather.sky)].fog_color;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "as the raid begins" : "ten seconds in");
    const scene_environment& fog = m.scene->environment;
    EXPECT_FLOAT_EQ(m.weather.fog_distance, 150.0f);
    EXPECT_EQ(fog.fog_enabled, 1);
    EXPECT_EQ(fog.fog_mode, 1);
    EXPECT_FLOAT_EQ(fog.fog_range, 150.0f);
    EXPECT_FLOAT_EQ(fog.fog_density, 0.02f);
    EXPECT_EQ(fog.fog_colour, sky_fog);
    for (int i = 0; i < 500; ++i) frame();
  }
}

}  // namespace
