// The mission camera: the third-person camera pulled in front of walls that
// face the player, the view-outfit offsets, the eased scripted transitions
// and the perspective's view angle.
#include "screens/mission/mission_camera.h"
#include "screens/mission/player_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/collision/face.h"
#include "engine/settings/ruv_config.h"
#include "mission/control/wielding.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "mission/records/mission_services.h"
#include "module/records/action_table.h"
#include "screens/mission/screen_controls.h"
#include "mission/support/combat_fixtures.h"
#include "render/scene/scene_world.h"
#include "support/body_parts.h"

namespace hm {
namespace {

constexpr float pi = 3.14159265f;

class MissionCamera : public ::testing::Test {
 protected:
  void SetUp() override {
    g_first_person_view = 0;
    m.scene = std::make_unique<scene_world>(vec3(0.0f, 0.0f, 0.0f), vec3(12.0f, 12.0f, 0.0f), 3, 3, 0);
    agent& p = spawn_standing_agent(m, agent_kind_human, 0, vec3(6.0f, 6.0f, 0.0f));
    m.player_agent = p.index;
    st.cam.distance = 3.0f;
    st.cam.smoothed_distance = 3.0f;
  }

  // A wall across x 4..8 standing at y, facing +y (towards the player) or -y.
  void add_wall(float y, bool facing_player) {
    auto f = facing_player
                 ? test::new_face({vec3(8, y, 0), vec3(4, y, 0), vec3(4, y, 4),
                                                                      vec3(8, y, 4)})
                 : test::new_face({vec3(4, y, 0), vec3(8, y, 0), vec3(8, y, 4),
                                                                      vec3(4, y, 4)});
    f->flags = 8;
    m.scene->add_body(std::move(f));
  }

  // One camera update with a frame time of a second, so the smoothed
  // distance reaches the allowed one at once.
  void place() { update_mission_camera(m, st, in, 1.0f, 0.75f, nullptr); }

  mission m;
  mission_screen_state st;
  input_state input;
  key_bindings bindings;
  screen_input in{&input, &bindings};
};

TEST_F(MissionCamera, StandsBehindAndAboveThePlayerWithoutWalls) {
  place();
  // Yaw 0 looks along +y: the camera stands 3 back and 0.37 x 3 up.
  EXPECT_NEAR(st.cam.camera.origin.x, 6.0f, 1e-4f);
  EXPECT_NEAR(st.cam.camera.origin.y, 3.0f, 1e-4f);
  EXPECT_NEAR(st.cam.camera.origin.z, 1.65f + 1.11f, 1e-4f);
}

// At the screen's start distance (1.1) the camera looks over the player's
// head from behind: on foot the pivot is 1.65 over his feet (his head bone at
// 1.58), mounted 2.4 with 0.1 more back distance. Back distance D = 1.1 +
// low offset; the camera stands D behind the pivot along the view and
// 0.37 D above it. Yaw 0 looks along +y, a quarter turn along -x.
TEST_F(MissionCamera, LooksOverTheHeadOfAManStandingOrRiding) {
  struct row {
    const char* what;
    bool mounted;
    float yaw;
    vec3 offset;  // the camera's origin less the player's feet
  };
  const row rows[] = {
      {"standing", false, 0.0f, vec3(0.0f, -1.1f, 1.65f + 0.407f)},
      {"standing, turned left", false, pi * 0.5f, vec3(1.1f, 0.0f, 1.65f + 0.407f)},
      {"riding", true, 0.0f, vec3(0.0f, -1.2f, 2.4f + 0.444f)},
      {"riding, turned right", true, -pi * 0.5f, vec3(-1.2f, 0.0f, 2.4f + 0.444f)},
  };
  agent& player = *m.get_live_agent(m.player_agent);
  for (const row& r : rows) {
    player.mount = r.mounted ? 99 : -1;
    st.cam.distance = 1.1f;
    st.cam.smoothed_distance = 1.1f;
    st.cam.yaw = r.yaw;
    st.cam.pitch = 0.0f;
    place();
    const vec3 offset = st.cam.camera.origin - player.position();
    EXPECT_NEAR(offset.x, r.offset.x, 1e-4f) << r.what;
    EXPECT_NEAR(offset.y, r.offset.y, 1e-4f) << r.what;
    EXPECT_NEAR(offset.z, r.offset.z, 1e-4f) << r.what;
    // Looking level, ahead of the player, not down at his back.
    EXPECT_NEAR(st.cam.camera.rot.u.z, 0.0f, 1e-5f) << r.what;
  }
  player.mount = -1;
}

TEST_F(MissionCamera, AWallBehindThePlayerPullsTheCameraIn) {
  add_wall(5.0f, true);
  struct row {
    int near_plane_switch;
    float back;
  };
  // r = 1: 1 - (near x 2.5 + 0.6) back from the raised pivot: near 0.03
  // gives 0.325, near 0.01 (the engine's near-plane switch on) 0.375.
  const int kept = g_ruv_config.near_plane_switch;
  for (const row& r : {row{0, 0.325f}, row{1, 0.375f}}) {
    g_ruv_config.near_plane_switch = r.near_plane_switch;
    place();
    EXPECT_NEAR(st.cam.camera.origin.y, 6.0f - r.back, 1e-4f) << "switch " << r.near_plane_switch;
    EXPECT_NEAR(st.cam.camera.origin.z, 1.65f + 1.11f, 1e-4f) << "switch " << r.near_plane_switch;
  }
  g_ruv_config.near_plane_switch = kept;
}

TEST_F(MissionCamera, AWallCloseBehindPullsItToTheClosestDistance) {
  add_wall(5.5f, true);
  place();
  EXPECT_NEAR(st.cam.camera.origin.y, 6.0f - 0.25f, 1e-4f);
}

TEST_F(MissionCamera, WallsFacingAwayFromThePlayerAreIgnored) {
  add_wall(5.0f, false);
  place();
  EXPECT_NEAR(st.cam.camera.origin.y, 3.0f, 1e-4f);
}

TEST(CameraWalls, TheNearestFaceLookingAtThePlayerDecides) {
  const vec3 towards(0.0f, 1.0f, 0.0f);
  struct row {
    std::vector<camera_wall_hit> hits;
    float expected;
  };
  const row rows[] = {
      {{}, 3.0f},
      {{{2.0f, vec3(0, 1, 0)}}, 2.0f - 0.675f},
      // The nearer face wins, whichever comes first.
      {{{2.0f, vec3(0, 1, 0)}, {1.5f, vec3(0, 1, 0)}}, 1.5f - 0.675f},
      {{{1.5f, vec3(0, 1, 0)}, {2.0f, vec3(0, 1, 0)}}, 1.5f - 0.675f},
      // A face seen edge-on counts with c at least 0.1.
      {{{3.0f, vec3(0.0f, 0.05f, 0.99875f)}}, 3.0f - (0.075f / 0.1f + 0.6f)},
      // Facing away: ignored even when nearer.
      {{{0.5f, vec3(0, -1, 0)}, {2.0f, vec3(0, 1, 0)}}, 2.0f - 0.675f},
  };
  for (const row& r : rows) EXPECT_NEAR(allowed_camera_distance(3.0f, 0.03f, towards, r.hits), r.expected, 1e-5f);
}

TEST_F(MissionCamera, ViewOutfitLowersTheCameraAtThreeTimesTheRate) {
  input.keys[bindings.keys[control::view_outfit][0]] = 0x80;
  update_mission_camera(m, st, in, 0.1f, 0.75f, nullptr);
  EXPECT_NEAR(st.cam.height, 1.65f + (0.8f - 1.65f) * 0.3f, 1e-5f);
  EXPECT_NEAR(st.cam.low_offset, 0.5f * 0.3f, 1e-5f);
  input.keys[bindings.keys[control::view_outfit][0]] = 0;
  update_mission_camera(m, st, in, 0.1f, 0.75f, nullptr);
  EXPECT_NEAR(st.cam.low_offset, 0.15f - 0.15f * 0.1f, 1e-5f);
}

TEST(CameraTransitions, EasingStartsAndEndsSlowly) {
  for (float u : {0.0f, 0.3f, 0.5f, 0.9f}) EXPECT_FLOAT_EQ(eased_transition(u, 0), u);
  EXPECT_NEAR(eased_transition(0.0f, 5), 0.0f, 1e-5f);
  EXPECT_NEAR(eased_transition(0.5f, 5), 0.5f, 1e-5f);
  EXPECT_NEAR(eased_transition(1.0f, 5), 1.0f, 1e-5f);
  // atan(-0.25 x 5 pi) / (2 atan(2.5 pi)) + 0.5
  const float expected = std::atan(-0.25f * 5.0f * pi) / (2.0f * std::atan(2.5f * pi)) + 0.5f;
  EXPECT_NEAR(eased_transition(0.25f, 5), expected, 1e-6f);
  EXPECT_LT(eased_transition(0.25f, 5), 0.05f);
  EXPECT_GT(eased_transition(0.75f, 5), 0.95f);
}

TEST(CameraPerspective, ViewAngleWidensWithTheScreenUpToItsCap) {
  EXPECT_NEAR(perspective_view_angle(97.0f, 0.75f), 97.0f * 0.86f * 1.1547005f, 1e-3f);
  EXPECT_NEAR(perspective_view_angle(97.0f, 0.4f), 97.0f * 0.86f * 1.17f, 1e-3f);
  EXPECT_NEAR(perspective_view_angle(60.0f, 1.0f), 60.0f * 0.86f, 1e-4f);
  EXPECT_FLOAT_EQ(perspective_view_angle(120.0f, 0.4f), 102.0f);
}

// The player looks, turns and shoots where the camera looks: yaw 0 along +y,
// a quarter turn to the left along -x, the pitch lifting the view.
TEST(CameraLook, TheLookDirectionIsTheCamerasViewDirection) {
  struct row {
    float yaw, pitch;
    vec3 expected;
  };
  const float c30 = std::sqrt(3.0f) * 0.5f;
  const row rows[] = {
      {0.0f, 0.0f, vec3(0.0f, 1.0f, 0.0f)},
      {pi * 0.5f, 0.0f, vec3(-1.0f, 0.0f, 0.0f)},
      {-pi * 0.5f, 0.0f, vec3(1.0f, 0.0f, 0.0f)},
      {0.0f, pi / 6.0f, vec3(0.0f, c30, 0.5f)},
      {pi, -pi / 6.0f, vec3(0.0f, -c30, -0.5f)},
  };
  for (const row& r : rows) {
    const vec3 look = look_direction(r.yaw, r.pitch);
    const vec3 view = -camera_rotation(r.yaw, r.pitch, 0.0f).u;
    for (const vec3& v : {look, view}) {
      EXPECT_NEAR(v.x, r.expected.x, 1e-5f) << r.yaw << " " << r.pitch;
      EXPECT_NEAR(v.y, r.expected.y, 1e-5f) << r.yaw << " " << r.pitch;
      EXPECT_NEAR(v.z, r.expected.z, 1e-5f) << r.yaw << " " << r.pitch;
    }
  }
}

// After the first frames the player's agent takes the camera's direction as
// its look direction, never the camera's up axis.
TEST_F(MissionCamera, ThePlayersAgentLooksWhereTheCameraLooks) {
  st.first_frames = 100;
  st.cam.yaw = pi * 0.5f;
  st.cam.pitch = 0.2f;
  update_player_input(m, st, in, player_input_settings{}, 1.0f / 60.0f);
  const vec3 look = m.get_live_agent(m.player_agent)->input.direction_vec3();
  EXPECT_NEAR(look.x, -std::cos(0.2f), 1e-4f);
  EXPECT_NEAR(look.y, 0.0f, 1e-4f);
  EXPECT_NEAR(look.z, std::sin(0.2f), 1e-4f);
}

// First person: the eye 0.15 above and 0.11 behind the head point, looking
// ahead along the yaw, not back at the player's own face.
TEST_F(MissionCamera, FirstPersonLooksAheadFromTheHead) {
  g_first_person_view = 1;
  st.cam.yaw = pi * 0.5f;
  place();
  g_first_person_view = 0;
  // Without a posed skeleton the head point is 1.6 over the agent's feet.
  const frame& cam = st.cam.camera;
  EXPECT_NEAR(cam.origin.x, 6.0f + 0.11f, 1e-4f);
  EXPECT_NEAR(cam.origin.y, 6.0f, 1e-4f);
  EXPECT_NEAR(cam.origin.z, 1.6f + 0.15f, 1e-4f);
  EXPECT_NEAR(-cam.rot.u.x, -1.0f, 1e-5f);
  EXPECT_NEAR(cam.rot.f.z, 1.0f, 1e-5f);
}

// The first-person eye follows the head point by min(1, 200 t d) of the
// offset d each frame; from its start far outside the scene it is placed on
// the head at once, also on a frame that passes no time.
TEST_F(MissionCamera, FirstPersonHeadPointEasesTowardsTheHead) {
  struct follow_case {
    float from_z;
    float t;
    float expected_z;
  };
  // The head point is 1.6 over the feet: from 1.0 (d 0.6) over 0.005 s the
  // share is 0.6, so 1.0 + 0.36; from 1.5 (d 0.1) over 0.02 s it is 0.4, so
  // 1.54; over 0.02 s from 1.0 the share 2.4 is held to 1.
  for (const follow_case c : {follow_case{1.0f, 0.005f, 1.36f}, follow_case{1.5f, 0.02f, 1.54f},
                              follow_case{1.0f, 0.02f, 1.6f}, follow_case{1.0f, 0.0f, 1.0f},
                              follow_case{-1000000.0f, 0.0f, 1.6f}}) {
    st.cam.smoothed_head = vec3(c.from_z < -1.0f ? c.from_z : 6.0f, c.from_z < -1.0f ? c.from_z : 6.0f, c.from_z);
    g_first_person_view = 1;
    update_mission_camera(m, st, in, c.t, 0.75f, nullptr);
    g_first_person_view = 0;
    EXPECT_NEAR(st.cam.smoothed_head.z, c.expected_z, 1e-4f) << c.from_z << " over " << c.t;
    EXPECT_NEAR(st.cam.smoothed_head.x, 6.0f, 1e-4f);
  }
}

// In the saddle the first-person view turns with the horse: the yaw by the
// frame time times the horse's turning speed (0.5 s x 0.8 rad/s).
TEST_F(MissionCamera, FirstPersonInTheSaddleTurnsWithTheHorse) {
  agent& horse = spawn_standing_agent(m, agent_kind_horse, 0, vec3(6.0f, 6.0f, 0.0f));
  horse.turn_rate = 0.8f;
  agent& player = *m.get_live_agent(m.player_agent);
  player.mount = horse.index;
  g_first_person_view = 1;
  st.cam.yaw = 0.25f;
  update_mission_camera(m, st, in, 0.5f, 0.75f, nullptr);
  g_first_person_view = 0;
  EXPECT_NEAR(st.cam.yaw, 0.25f + 0.4f, 1e-6f);
  // On foot it stays.
  player.mount = -1;
  g_first_person_view = 1;
  update_mission_camera(m, st, in, 0.5f, 0.75f, nullptr);
  g_first_person_view = 0;
  EXPECT_NEAR(st.cam.yaw, 0.65f, 1e-6f);
}

// While the body plays an action that carries the eye on the head bone
// (flag 0x100000), the first-person camera is the head's frame turned half
// round its upright (second) axis and lifted 0.15 along it; other actions
// leave the smoothed head point and the player's yaw in charge.
TEST_F(MissionCamera, FirstPersonRidesOnTheHeadBoneDuringAnActionThatMovesIt) {
  struct tilted_head : mission_services {
    bool agent_head_frame(mission&, const agent&, frame& out) override {
      out = frame::identity();
      // Leaning a quarter turn to the side: the head's up axis along +x.
      out.rot = rotation{vec3(0.0f, 0.0f, -1.0f), vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f)};
      out.origin = vec3(6.5f, 6.0f, 0.4f);
      return true;
    }
  } head;
  m.set_services(&head);
  action_table actions;
  actions.actions.resize(2);
  actions.actions[1].flags = 0x100000u;
  agent& player = *m.get_live_agent(m.player_agent);
  player.actions = &actions;
  player.channels[0].action = 1;
  g_first_person_view = 1;
  st.cam.yaw = pi * 0.5f;
  place();
  const frame cam = st.cam.camera;
  player.channels[0].action = 0;
  place();
  const frame plain = st.cam.camera;
  g_first_person_view = 0;
  m.set_services(nullptr);

  EXPECT_NEAR(cam.rot.s.z, 1.0f, 1e-6f);
  EXPECT_NEAR(cam.rot.f.x, 1.0f, 1e-6f);
  EXPECT_NEAR(cam.rot.u.y, -1.0f, 1e-6f);
  EXPECT_NEAR(cam.origin.x, 6.65f, 1e-5f);
  EXPECT_NEAR(cam.origin.y, 6.0f, 1e-5f);
  EXPECT_NEAR(cam.origin.z, 0.4f, 1e-5f);
  // Without the flag: the yaw's view, 0.15 up and 0.11 back from the head.
  EXPECT_NEAR(plain.rot.f.z, 1.0f, 1e-5f);
  EXPECT_NEAR(plain.origin.x, 6.5f + 0.11f, 1e-4f);
  EXPECT_NEAR(plain.origin.z, 0.4f + 0.15f, 1e-4f);
}

TEST_F(MissionCamera, ScriptedTransitionBlendsTowardsTheTarget) {
  mission_scripted_camera& sc = m.scripted_camera;
  sc.mode = 1;
  sc.from_frame = frame::identity();
  sc.to_frame = frame::identity();
  sc.to_frame.origin = vec3(10.0f, 0.0f, 0.0f);
  sc.from_fov = 60.0f;
  sc.to_fov = 80.0f;
  sc.duration = 2.0f;
  sc.transition_timer.set_elapsed(0.5f);
  place();
  EXPECT_NEAR(st.cam.camera.origin.x, 2.5f, 1e-3f);
  sc.transition_timer.set_elapsed(2.5f);
  place();
  EXPECT_NEAR(st.cam.camera.origin.x, 10.0f, 1e-4f);
  EXPECT_FLOAT_EQ(sc.duration, 0.0f);
}

// Back to the player's camera over a scripted move: it starts where the
// scripted camera stood and reaches the player's own (3 behind, 1.11 above
// his pivot at 1.65) as the move ends; the field of view goes along.
TEST_F(MissionCamera, TheReturnFromAScriptedCameraBlendsIntoThePlayersCamera) {
  mission_scripted_camera& sc = m.scripted_camera;
  sc.mode = 0;
  sc.to_frame = frame::identity();
  sc.to_frame.origin = vec3(6.0f, -20.0f, 10.0f);
  sc.to_fov = 60.0f;
  sc.duration = 2.0f;
  sc.easing = 0;
  sc.transition_timer.set_elapsed(0.5f);
  place();
  EXPECT_NEAR(st.cam.camera.origin.x, 6.0f, 1e-3f);
  EXPECT_NEAR(st.cam.camera.origin.y, 0.75f * -20.0f + 0.25f * 3.0f, 1e-3f);
  EXPECT_NEAR(st.cam.camera.origin.z, 0.75f * 10.0f + 0.25f * 2.76f, 1e-3f);
  // Scripts read the blended camera.
  EXPECT_NEAR(sc.from_frame.origin.y, st.cam.camera.origin.y, 1e-5f);
  EXPECT_NEAR(sc.from_fov, 0.75f * 60.0f + 0.25f * 97.0f, 1e-3f);
  sc.transition_timer.set_elapsed(2.5f);
  place();
  EXPECT_NEAR(st.cam.camera.origin.y, 3.0f, 1e-4f);
  EXPECT_NEAR(st.cam.camera.origin.z, 2.76f, 1e-4f);
  EXPECT_FLOAT_EQ(sc.duration, 0.0f);
  EXPECT_FLOAT_EQ(sc.from_fov, 97.0f);
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

// The edit mode's free camera flies on the movement keys: it starts slow and
// gathers speed, and quick repeated presses of the forward key double it.
TEST(EditCamera, FliesAheadAndGathersSpeed) {
  mission_screen_state st;
  st.game.edit_mode = 1;
  input_state input;
  key_bindings bindings;
  const screen_input in{&input, &bindings};
  const float t = 0.1f;
  const auto step = [&](std::initializer_list<int> keys) {
    std::copy(std::begin(input.keys), std::end(input.keys), std::begin(input.previous_keys));
    std::fill(std::begin(input.keys), std::end(input.keys), 0);
    for (int k : keys) input.keys[k] = 0x80;
    place_edit_camera(st, in, t);
  };
  // Looking along +y (yaw 0, level): forward flight moves along +y only.
  step({platform::key::w});
  // The speed was 0 when the first frame moved; now 25 x t = 2.5.
  EXPECT_FLOAT_EQ(st.game.edit_camera.position.y, 0.0f);
  EXPECT_FLOAT_EQ(st.game.edit_camera.fly_speed, 2.5f);
  step({platform::key::w});
  // Decayed by (1 - 2t) first: 2.0, moved 2.0 x 0.1.
  EXPECT_NEAR(st.game.edit_camera.position.y, 0.2f, 1e-5f);
  EXPECT_NEAR(st.game.edit_camera.position.x, 0.0f, 1e-5f);
  EXPECT_NEAR(st.game.edit_camera.position.z, 0.0f, 1e-5f);
  // Released and pressed again at once: the multiplier doubles.
  step({});
  step({platform::key::w});
  EXPECT_FLOAT_EQ(st.game.edit_camera.speed_multiplier, 2.0f);
  // F rises by half the speed.
  const float z = st.game.edit_camera.position.z;
  const float speed = st.game.edit_camera.fly_speed * (1.0f - 2.0f * t);
  step({platform::key::f});
  EXPECT_NEAR(st.game.edit_camera.position.z - z, speed * t * 0.5f, 1e-5f);
  EXPECT_EQ(st.cam.camera.origin.z, st.game.edit_camera.position.z);
}

}  // namespace
}  // namespace hm
